/*
 * Builds the jobs that read the meter's configuration, write a new one and set its clock. Each
 * job's work selects the port, lets the library fill a fixed request buffer, sends just the
 * leading bytes that form the message, and passes the reply through checks. The configuration
 * write is a strict sequence of erase request, erase polling and descriptor write, and it
 * publishes its stage, link state and percent through the job context as it goes.
 */
#include "config_jobs.h"

#include "surelcom.h"

#include <vector>

namespace tavlar::acquire {
namespace {

// The exchange plus the reply checks; an expected length other than 0 must match.
std::optional<job_message> exchange_checked(const link_target& target, std::span<const std::uint8_t> request,
                                            const exchange_sizes& sizes, text_id start_failure,
                                            std::size_t expected_length, std::vector<std::uint8_t>& reply) {
    // The caller's buffer is replaced once the exchange itself has succeeded, so after a failed
    // check it already holds the rejected bytes.
    exchange_reply r = exchange(target, request, sizes, start_failure);
    if (r.failure)
        return r.failure;
    reply = std::move(r.bytes);
    if (auto bad = check_reply(target, reply, sizes.buffer))
        return bad;
    // A wrong length is reported with the checksum text. The configuration read and the clock
    // write pass 0 and leave the length open.
    if (expected_length != 0 && reply.size() != expected_length)
        return job_message{text_id::acq_checksum};
    return std::nullopt;
}

job_message notice(text_id text, message_caption caption = message_caption::notice) {
    job_message m{text};
    m.caption = caption;
    return m;
}

job_outcome write_config(job_context& ctx, const link_target& target, const std::array<std::uint8_t, 21>& block,
                         const config_write_options& options) {
    select_port(target);
    std::array<std::uint8_t, 32> request{};
    std::vector<std::uint8_t> reply;
    ctx.stage = int(config_write_stage::erase_request);
    ctx.link_state = int(erase_link_state::request);
    s5_modbus_erasearc(target.net_address, request.data(), 32);
    // One 32-byte buffer serves requests of different lengths, so each call cuts the span to its
    // own message: 10 bytes here, 8 for a poll, 30 for the descriptors. A failure at this step is
    // returned without the erased follow-up.
    if (auto bad = exchange_checked(target, std::span(request).first(10), {32, 10, 8}, text_id::acq_erase_driver, 8, reply))
        return job_outcome::failure(*bad);

    // From here on the meter's archives are (being) erased: every end but
    // success says so, and that the configuration must be written again.
    const auto erased = [](job_message m, text_id what_now = text_id::acq_erased_not_configured) {
        m.follow_up = what_now;
        m.follow_up_separate = false;
        return job_outcome::failure(std::move(m));
    };
    ctx.stage = int(config_write_stage::erasing);
    ctx.link_state = int(erase_link_state::erasing);
    ctx.percent = 0;
    auto last_change = std::chrono::steady_clock::now();
    // No byte equals -1, so the first poll counts as a change whatever it reports, and the stall
    // time is measured from that poll.
    int last_progress = -1;
    for (;;) {
        s5_modbus_geterasestate(target.net_address, request.data(), 32);
        // The wait precedes the exchange, so the first poll goes out one period after the erase
        // request, and a cancel is noticed before another request is sent.
        if (!ctx.wait_for(options.poll_period))
            return {job_phase::cancelled, job_message{text_id::acq_erase_stopped}};
        if (auto bad = exchange_checked(target, std::span(request).first(8), {32, 8, 7}, text_id::acq_erase_driver, 7, reply))
            return erased(*bad);
        // The length check for exactly 7 bytes has passed, so reading bytes 3 and 4 is within
        // bounds. State 0 is the one value that keeps the loop polling.
        const std::uint8_t state = reply[3];
        if (state == 1)
            break;
        if (state >= 2)
            return erased(job_message{text_id::acq_erase_error});
        const auto now = std::chrono::steady_clock::now();
        // Any different value restarts the stall time, a lower one included. With the defaults of
        // 500 ms and 60000 ms, about 120 polls with the same value end the write, fewer when the
        // exchanges themselves take long.
        if (reply[4] != last_progress) {
            last_progress = reply[4];
            last_change = now;
        } else if (now - last_change >= options.stall_limit) {
            return erased(job_message{text_id::acq_exchange_error}, text_id::acq_erase_stalled);
        }
        ctx.percent = reply[4];
    }

    ctx.percent = 100;
    ctx.stage = int(config_write_stage::writing);
    ctx.link_state = int(erase_link_state::writing);
    s5_modbus_writedescrs(target.net_address, request.data(), 32, block.data(), 30);
    exchange_reply r = exchange(target, std::span(request).first(30), {32, 30, 8}, text_id::acq_erase_driver);
    if (r.failure) {
        job_message m = *r.failure;
        m.follow_up = text_id::acq_config_not_written;
        m.follow_up_separate = true;
        return job_outcome::failure(m);
    }
    std::optional<job_message> bad = check_reply(target, r.bytes, 32);
    // The length is tested after check_reply has passed, so a more specific message from there is
    // not overwritten.
    if (!bad && r.bytes.size() != 8)
        bad = job_message{text_id::acq_checksum};
    if (bad) {
        bad->follow_up = text_id::acq_config_not_written;
        return job_outcome::failure(*bad);
    }
    return job_outcome::success(notice(text_id::acq_config_written, message_caption::notice3));
}

} // namespace

// The shared vector carries the bytes from the work function to the end callback. `editable` is
// touched in that callback alone, and a failed or cancelled read leaves it as it was.
std::unique_ptr<job> make_config_read(const link_target& target, tarcdescr_i& editable) {
    auto reply = std::make_shared<std::vector<std::uint8_t>>();
    return std::make_unique<job>(
        [target, reply](job_context&) {
            select_port(target);
            std::array<std::uint8_t, 50> request{};
            s5_modbus_getarcconfig(target.net_address, request.data(), 50);
            if (auto bad = exchange_checked(target, std::span(request).first(8), {50, 8, 37}, text_id::acq_driver_error, 0, *reply))
                return job_outcome::failure(*bad);
            return job_outcome::success(notice(text_id::acq_config_read));
        },
        nullptr,
        [reply, &editable](const job_outcome& o) {
            if (o.phase == job_phase::succeeded)
                editable.load_reply(*reply);
        });
}

std::unique_ptr<job> make_config_write(const link_target& target, const std::array<std::uint8_t, 21>& block,
                                       config_write_options options) {
    // Target, block and options are captured by value, so the caller's copies may go away before
    // the job runs.
    return std::make_unique<job>(
        [target, block, options](job_context& ctx) { return write_config(ctx, target, block, options); });
}

std::unique_ptr<job> make_clock_write(const link_target& target, std::function<std::tm()> now) {
    auto refuse_date = [now = std::move(now)]() -> std::optional<job_outcome> {
        // tm_year counts from 1900, so 125 gives 2025. `now` serves this check alone: the library
        // call that builds the request takes no time from it.
        const int year = now().tm_year + 1900;
        if (clock_year_fits(year))
            return std::nullopt;
        return job_outcome::failure(text_id::acq_clock_out_of_range, std::to_string(year));
    };
    return std::make_unique<job>([target](job_context&) {
        select_port(target);
        std::array<std::uint8_t, 50> request{};
        std::vector<std::uint8_t> reply;
        s5_modbus_writetime(target.net_address, request.data(), 50);
        if (auto bad = exchange_checked(target, std::span(request).first(17), {50, 17, 8}, text_id::acq_driver_error, 0, reply))
            return job_outcome::failure(*bad);
        return job_outcome::success(notice(text_id::acq_clock_written));
    }, std::move(refuse_date));
}

} // namespace tavlar::acquire
