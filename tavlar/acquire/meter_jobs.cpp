/*
 * Builds the jobs that read current values, scan the commutator and send a modem command. The work
 * captures a copy of the target and shares a result object with the caller, who should read it
 * only after the job has ended, since no lock guards it. The reading and the scan start a library
 * exchange, wait for it in wait_exchange() while publishing progress, and then collect the
 * results. The modem command instead makes its library calls one after another.
 */
#include "meter_jobs.h"

#include "modbus_step.h"
#include "surel_text/length_prefixed.h"

#include <array>
#include <chrono>
#include <thread>

namespace tavlar::acquire {
namespace {

// Polls the library's exchange until it ends; a cancel breaks it once.
void wait_exchange(job_context& ctx, const std::function<void()>& progress = {}) {
    // After a break the loop still waits for the library to report the end, so the results are not
    // touched while the exchange runs. The flag keeps this loop from asking again every 20 ms.
    bool broken = false;
    while (!s5_comwork_finished()) {
        if (ctx.cancelled() && !broken) {
            s5_break_obmen();
            broken = true;
        }
        if (progress)
            progress();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

std::unique_ptr<job> make_current_values(const link_target& target, std::shared_ptr<current_reading> out) {
    return std::make_unique<job>(
        [target, out](job_context& ctx) {
            // A cancel made before the thread got this far ends the job without touching the port.
            if (ctx.cancelled())
                return job_outcome::cancelled();
            select_port(target);
            std::uint8_t slot = no_slot;
            if (const std::int32_t code = s5_download_curvals(S5_DEVICE_METER, &slot); code != S5_START_OK)
                return job_outcome::failure(text_id::acq_driver_error, " (code " + std::to_string(code) + ")");
            // The mask drops the top bit, so a state of 0x85 is published as 5.
            wait_exchange(ctx, [&ctx] { ctx.link_state = s5_svaz_state() & 0x7F; });
            // The loop's last sample was taken before its final sleep, so the state is read again
            // for the report and the failure text.
            ctx.link_state = s5_svaz_state() & 0x7F;
            job_outcome outcome = job_outcome::success();
            std::uint8_t valid = 0, serial_valid = 0;
            if (!s5_comwork_ok()) {
                // The cancel counts only when the exchange did not end well; a reading completed
                // despite a late cancel is still delivered.
                outcome = ctx.cancelled() ? job_outcome::cancelled()
                                          : job_outcome::failure(text_id::acq_connection_error,
                                                                 " (link status " + std::to_string(ctx.link_state) + ")");
            } else if (s5statd3_getcurvals(slot, &out->values, &valid) && !valid) {
                outcome = job_outcome::failure(text_id::acq_checksum);
            } else {
                s5statd3_getserial(slot, &out->serial, &serial_valid);
                // An unreadable serial number does not fail the job; the caller must look at this
                // flag before using the serial.
                out->serial_valid = serial_valid != 0;
            }
            // The slot is released only after the values and serial have been copied out, and also
            // when the exchange failed.
            s5_free_data(slot);
            return outcome;
        },
        nullptr, nullptr, [] { s5_break_obmen(); });
}

std::unique_ptr<job> make_commutator_scan(const link_target& target, std::optional<float> gap,
                                          std::shared_ptr<scan_result> out) {
    return std::make_unique<job>(
        [target, gap, out](job_context& ctx) {
            if (ctx.cancelled())
                return job_outcome::cancelled();
            if (gap)
                s5commut_scantimeout(*gap);
            s5commut_scan(target.port_index);
            // While the scan runs, the stage carries the number of paths found so far.
            wait_exchange(ctx, [&ctx] { ctx.stage = s5commut_scancount(); });
            const int count = s5commut_scancount();
            ctx.stage = count;
            std::vector<commut_entry> results(201);
            s5commut_scanres(results.data(), 200);
            // No more than 200 results are fetched, so a count of 250 still gives 200 paths, while
            // the stage shows 250.
            for (int i = 0; i < count && i < 200; ++i)
                out->paths.push_back(surel::text::get_length_prefixed(results[size_t(i)].path));
            // The paths are stored before the cancel is looked at, so a stopped scan still hands
            // over what it found, marked as stopped.
            out->stopped = ctx.cancelled();
            if (out->stopped)
                return job_outcome::cancelled();
            // Finding nothing is a valid result when the port is open; only with the port not
            // opened does it mean a connection failure.
            if (count == 0 && s5_port_state(nullptr, 0) != S5_PORT_OPENED)
                return job_outcome::failure(text_id::acq_connection_error);
            return job_outcome::success();
        },
        nullptr, nullptr, [] { s5_break_obmen(); });
}

// This job has no cancel hook and checks for a cancel only at the start, so a command already
// being sent runs to its end and reports its own result.
std::unique_ptr<job> make_modem_command(const link_target& target, std::string command,
                                        std::shared_ptr<std::string> answer) {
    return std::make_unique<job>([target, command = std::move(command), answer](job_context& ctx) {
        if (ctx.cancelled())
            return job_outcome::cancelled();
        // The length is checked before the command is copied into the fixed buffer and before the
        // port is opened.
        if (command.size() > max_modem_command)
            return job_outcome::failure(text_id::acq_exchange_error);
        select_port(target);
        std::array<std::uint8_t, 256> buffer{}, reply{};
        surel::text::put_length_prefixed(buffer.data(), command);
        std::uint8_t ok = 0;
        s5_modem_openport();
        s5_modem_send_atcommand(buffer.data(), reply.data(), std::int32_t(reply.size()), &ok);
        // The port is closed before the result is examined, so a failed command does not leave it
        // open.
        s5_modem_closeport();
        // On failure the caller's answer string stays as it was.
        if (!ok)
            return job_outcome::failure(text_id::acq_exchange_error);
        *answer = surel::text::get_length_prefixed(reply.data());
        return job_outcome::success();
    });
}

} // namespace tavlar::acquire
