#include "downloads.h"
#include "port_diagnosis.h"

#include "frame_retry.h"
#include "modbus_step.h"
#include "speed_table.h"
#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

namespace tavlar::acquire {
namespace {

constexpr std::uint8_t meter = S5_DEVICE_METER;
constexpr std::uint8_t link_downloading = 7;
constexpr int reply_length = 42;
constexpr std::uint8_t frame_flash_error = 1, frame_first = 2, frame_last = 4;

// "Incorrect device type", with the type byte found.
job_message wrong_type_message(std::uint8_t type) {
    job_message m(text_id::acq_wrong_type);
    m.device_type = type;
    return m;
}

// The library's download, polled until it ends; the slot goes to *slot.
job_outcome run_direct(job_context& ctx, const link_target& target, std::uint8_t* slot) {
    if (ctx.cancelled())
        return job_outcome::cancelled();
    select_port(target);
    if (s5_download_arc(meter, slot) != S5_START_OK)
        return job_outcome::failure(text_id::acq_download_driver);
    // A cancel that came between the check above and the start would have
    // found no exchange to break: it is passed on here.
    bool broken = false;
    for (;;) {
        if (ctx.cancelled() && !broken) {
            s5_break_obmen();
            broken = true;
        }
        const bool finished = s5_comwork_finished() != 0;
        ctx.percent = s5_processed();
        ctx.link_state = library_link_state();
        if (finished)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (s5_comwork_ok())
        return job_outcome::success();
    s5_free_data(*slot);
    *slot = no_slot;
    if (ctx.cancelled())
        return job_outcome::cancelled();
    // A line that died under the download is named as such; any other failure
    // is told by the link state.
    if (const auto gone = vanished_port_device())
        return job_outcome::failure(text_id::acq_line_lost, *gone);
    return job_outcome{job_phase::failed, std::nullopt};
}

std::unique_ptr<job> direct_job(const link_target& target, std::shared_ptr<std::uint8_t> slot,
                                std::function<std::optional<job_outcome>()> select_first) {
    *slot = no_slot;
    auto work = [slot, target, select_first](job_context& ctx) {
        if (select_first) {
            select_port(target);
            if (auto refused = select_first())
                return *refused;
        }
        // The carrier's selection takes a moment: run_direct checks for a
        // cancel meanwhile before it starts the download.
        return run_direct(ctx, target, slot.get());
    };
    return std::make_unique<job>(work, nullptr, nullptr, [] { s5_break_obmen(); });
}

// The network download's pass loop; owns the exchange slot and the port.
class network_download {
public:
    network_download(const link_target& target, std::shared_ptr<std::uint8_t> slot)
        : target_(target), address_(target.net_address), image_slot_(std::move(slot)), buffer_(network_buffer_size),
          retry_(target.retries) {
        *image_slot_ = no_slot;
    }

    job_outcome run(job_context& ctx) {
        if (ctx.cancelled())
            return job_outcome::cancelled();
        select_port(target_);
        ctx.link_state = link_downloading;
        s5_force_svaz_state(link_downloading);
        s5_com_open();
        for (;;) {
            if (auto end = pass(ctx))
                return *end;
        }
    }

private:
    job_outcome abort(std::optional<job_message> message) {
        if (exchange_slot_ != no_slot)
            s5_free_data(exchange_slot_);
        exchange_slot_ = no_slot;
        s5_force_svaz_state(0);
        s5_com_close();
        if (!message)
            return job_outcome::cancelled();
        // A line that died mid-reply looks like a bad reply; name it as it is.
        if (const auto gone = vanished_port_device())
            return job_outcome::failure(text_id::acq_line_lost, *gone);
        return job_outcome::failure(std::move(*message));
    }

    // A frame that was damaged, short, from another meter or missing. With
    // retries the download goes on at the missing frame once the meter's frame
    // address is proven, else from the meter's next first frame (frame_retry.h);
    // without, or with the attempts used up, it ends with the text.
    std::optional<job_outcome> bad_frame(job_message text) {
        if (exchange_slot_ != no_slot)
            s5_free_data(exchange_slot_);
        exchange_slot_ = no_slot;
        if (!retry_.attempt())
            return abort(text);
        if (received_ >= 36 && resume_at_next_frame(address_, std::span(buffer_.data(), received_))) {
            retry_.count_resume();
            return std::nullopt;
        }
        if (!retry_.restart())
            return abort(text);
        received_ = 0;
        return std::nullopt;
    }

    // One frame; the end of the download when this pass ends it.
    std::optional<job_outcome> pass(job_context& ctx) {
        std::array<std::uint8_t, 100> request{}, reply{};
        s5_modbus_getarckadr(address_, request.data(), int(request.size()));
        std::uint8_t length = reply_length;
        if (s5_modbus_exchange(meter, &exchange_slot_, request.data(), 100, 8, &length, 0) != S5_START_OK) {
            exchange_slot_ = no_slot;
            return abort(text_id::acq_download_driver);
        }
        if (!s5_comwork_ok())
            return ctx.cancelled() ? abort(std::nullopt) : bad_frame(text_id::acq_no_communication);
        if (!s5_modbus_get_netotvet(exchange_slot_, reply.data(), 100, length))
            return abort(text_id::acq_exchange_error);
        std::uint8_t crc_ok = 0, exception = 0, code = 0;
        s5_modbus_otvetcheck(length, reply.data(), 100, &crc_ok, &exception, &code);
        if (!crc_ok)
            return bad_frame(text_id::acq_checksum);
        if (exception)
            return abort(modbus_exception_message(code));
        if (address_ != 0 && reply[0] != address_)
            return bad_frame(address_mismatch_message(reply[0]));
        if (length != reply_length)
            return bad_frame(text_id::acq_frame_size);
        const std::uint8_t flags = reply[3];
        if (!retry_.keep(flags & frame_first)) {
            // Waiting for the first frame after a retry; a meter that never
            // shows it again ends the download.
            s5_free_data(exchange_slot_);
            exchange_slot_ = no_slot;
            if (retry_.gave_up(long(network_buffer_size / 36)))
                return abort(text_id::acq_frame_size);
            return ctx.cancelled() ? abort(std::nullopt) : std::optional<job_outcome>();
        }
        if (flags & frame_flash_error)
            return abort(text_id::acq_flash_error);
        if (reply[4] != meter_type_code)
            return abort(wrong_type_message(reply[4]));
        if (flags & frame_first) {
            if (reply[5] > 3)
                return abort(text_id::acq_read_error);
            frames_ = (reply[5] + 1) * 1024;
            memory_code_ = std::uint8_t(frames_ / 1024);
            if (reply[6] == 0) {
                service_area_ = 0;
            } else if (reply[6] == 255) {
                frames_ += 64;
                service_area_ = 1;
            } else {
                return abort(text_id::acq_read_error);
            }
            expected_ = std::size_t(frames_) * 36;
            received_ = 0;
        }
        // A meter that never sends the last frame must not run past the buffer.
        if (received_ + 36 > buffer_.size())
            return abort(text_id::acq_frame_size);
        std::memcpy(buffer_.data() + received_, reply.data() + 4, 36);
        received_ += 36;
        retry_.collected();
        ctx.percent = int(std::min(100L, std::lrint(double(received_) / double(expected_) * 100.0)));
        s5_free_data(exchange_slot_);
        exchange_slot_ = no_slot;
        if (flags & frame_last) {
            s5_com_close();
            if (s5_force_archive_arr(meter, image_slot_.get(), buffer_.data(), int32_t(buffer_.size() - 1), frames_,
                                     memory_code_, service_area_) != S5_START_OK)
                return abort(text_id::acq_download_driver);
            return job_outcome::success();
        }
        if (ctx.cancelled())
            return abort(std::nullopt);
        return std::nullopt;
    }

    link_target target_;
    std::uint8_t address_;
    std::shared_ptr<std::uint8_t> image_slot_;
    std::vector<std::uint8_t> buffer_;
    std::uint8_t exchange_slot_ = no_slot;
    int32_t frames_ = 1024;
    std::size_t expected_ = 1024 * 36;
    std::size_t received_ = 0;
    std::uint8_t memory_code_ = 1;
    std::uint8_t service_area_ = 1;
    frame_retry retry_;
};

} // namespace

std::uint8_t library_link_state() { return std::uint8_t(s5_svaz_state() & 0x7F); }

std::unique_ptr<job> make_direct_download(const link_target& target, std::shared_ptr<std::uint8_t> slot) {
    return direct_job(target, std::move(slot), {});
}

std::unique_ptr<job> make_carrier_download(const link_target& target, std::optional<std::uint8_t> entry_type,
                                           std::shared_ptr<std::uint8_t> slot) {
    *slot = no_slot;
    if (entry_type && *entry_type != meter_type_code) {
        return std::make_unique<job>([](job_context&) { return job_outcome::cancelled(); },
                                     [type = *entry_type] {
                                         job_message m = wrong_type_message(type);
                                         m.caption = message_caption::notice; // an information box
                                         return std::optional(job_outcome::failure(m));
                                     });
    }
    const std::uint8_t entry_index = target.carrier_entry.value_or(255);
    return direct_job(target, std::move(slot), [entry_index]() -> std::optional<job_outcome> {
        std::uint8_t ok = 0;
        if (entry_index != 255) {
            // A missing entry is named as such, not taken for a connection error.
            std::uint8_t count = 0, header0 = 0;
            std::int32_t free_bytes = 0;
            s5_syom_gethead2(&count, &free_bytes, &header0, &ok);
            if (!ok)
                return job_outcome::failure(text_id::acq_connection_error);
            if (entry_index >= count)
                return job_outcome::failure(text_id::acq_carrier_no_entry,
                                            std::to_string(entry_index) + " (0.." + std::to_string(int(count) - 1) + ")");
        }
        carrier_entry entry{};
        s5_syom_getdirentry(entry_index, &entry, &ok);
        if (!ok)
            return job_outcome::failure(text_id::acq_connection_error);
        // The list as read now says what the entry holds, whatever the caller remembered.
        if (entry_index != 255 && entry.type_code != meter_type_code) {
            job_message m = wrong_type_message(entry.type_code);
            m.suffix = ": " + surel::text::get_length_prefixed(entry.type_name);
            return job_outcome::failure(std::move(m));
        }
        return std::nullopt;
    });
}

std::unique_ptr<job> make_network_download(const link_target& target, std::shared_ptr<std::uint8_t> slot) {
    auto download = std::make_shared<network_download>(target, std::move(slot));
    auto j = std::make_unique<job>([download](job_context& ctx) { return download->run(ctx); });
    j->set_initial_link_state(link_downloading);
    return j;
}

} // namespace tavlar::acquire
