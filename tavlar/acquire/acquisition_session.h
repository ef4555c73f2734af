// The acquisition session: the one owner of the line for a front end (the
// viewer's windows, the auto-load, every s5tool meter command). It holds the
// link target, runs every meter operation as a job of the one shape in job.h,
// allows one at a time, turns every failure into one error value with the
// port's own diagnosis, and hands a downloaded image over exactly once.
//
//     acquisition_session s;
//     s.set_target(t);
//     if (!s.start_direct_download()) show(s.error()->text(lang));
//     ... poll() from a timer until the phase is not running ...
//     if (auto slot = s.take_image()) document.take(*slot);
//
// start_*, poll, cancel and take_image are called from one thread (the front
// end's); the work runs on the job's thread. Views observe the session
// through poll(), busy() and error(); none of them keeps state of its own
// about the line.
#pragma once

#include "arc_config.h"
#include "carrier_list.h"
#include "config_jobs.h"
#include "job.h"
#include "link_target.h"
#include "meter_jobs.h"
#include "port_diagnosis.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavlar::acquire {

enum class operation : std::uint8_t {
    none,
    direct_download,
    carrier_download,
    network_download,
    carrier_list,
    carrier_clear,
    config_read,
    config_write,
    clock_write,
    current_values,
    commutator_scan,
    modem_command,
};

// "download", "carrier list", ... for messages and logs.
std::string_view operation_name(operation op);

// Why an operation failed or was refused.
struct session_error {
    operation what = operation::none;      // the operation that failed
    bool refused_busy = false;             // not started: another operation holds the line
    std::optional<port_diagnosis> port;    // the port did not open: its own diagnosis
    std::optional<job_message> message;    // the operation's message, if it had one
    std::uint8_t link_state = 0;           // the link status at the end
    link_target target;                    // where the operation went
    std::string device;                    // the device path of the target's port

    // The text to show: the port diagnosis when the port did not open (it
    // tells more than "no communication"), else the operation's message, else
    // the link state's text.
    std::string text(const text_source& texts, language lang) const;
};

class acquisition_session {
public:
    acquisition_session() = default;
    ~acquisition_session(); // cancels a running job, frees an image not taken
    acquisition_session(const acquisition_session&) = delete;
    acquisition_session& operator=(const acquisition_session&) = delete;

    const link_target& target() const { return target_; }
    // The target of the next start (a running operation keeps its own).
    void set_target(const link_target& target) { target_ = target; }

    // Each start returns false when the operation did not start: error() then
    // tells why (another operation running, a refused carrier entry).
    // Every download start frees an image that was not taken.
    bool start_direct_download();
    // The carrier serves target().carrier_entry first; entry_type as recorded
    // in the carrier's list (a type other than this meter's is refused).
    bool start_carrier_download(std::optional<std::uint8_t> entry_type = std::nullopt);
    // The RS-485 download of the meter at target().net_address.
    bool start_network_download();
    bool start_carrier_list();
    bool start_carrier_clear();
    bool start_config_read();
    bool start_config_write(const std::array<std::uint8_t, 21>& block, config_write_options options = {});
    bool start_clock_write();
    bool start_current_values();
    bool start_commutator_scan(std::optional<float> gap = std::nullopt);
    bool start_modem_command(std::string command);

    // The running operation's report; the poll that sees the end releases the
    // line and records the outcome (error() or the results below).
    job_report poll();
    // Polls until the end (command-line front ends and tests).
    job_report wait(std::chrono::milliseconds step = std::chrono::milliseconds(20));
    // Asks the running operation to stop at its next step.
    void cancel();

    bool busy() const { return running_ != operation::none; }
    // The operation running, or none.
    operation running() const { return running_; }
    // The link state the running operation published (0 when none runs).
    std::uint8_t running_link_state() const { return job_ && busy() ? job_->link_state() : 0; }
    // The operation last started (running or ended).
    operation last() const { return last_; }
    // Why the last operation failed or a start was refused; nothing after a success or a cancel.
    const std::optional<session_error>& error() const { return error_; }

    // The downloaded image's slot, once: the caller owns it from then on.
    std::optional<std::uint8_t> take_image();
    // True while a downloaded image waits to be taken.
    bool image_waiting() const { return image_ != no_slot; }

    // Results of the last successful operation of their kind.
    const carrier_list& carrier() const { return *carrier_; } // also the part read before a failure
    const tarcdescr_i& config() const { return config_; }
    const current_reading& reading() const { return *reading_; }
    const scan_result& scan() const { return *scan_; }     // also what a stopped scan found
    const std::string& modem_answer() const { return *answer_; }

private:
    bool start(operation op, std::unique_ptr<job> j);
    void free_image();
    void finish(const job_report& r);

    link_target target_;
    link_target running_target_;
    std::unique_ptr<job> job_;
    operation running_ = operation::none;
    operation last_ = operation::none;
    std::optional<session_error> error_;
    std::uint8_t image_ = no_slot;
    std::shared_ptr<std::uint8_t> download_slot_ = std::make_shared<std::uint8_t>(no_slot);
    std::shared_ptr<carrier_list> carrier_ = std::make_shared<carrier_list>();
    tarcdescr_i config_;
    std::shared_ptr<current_reading> reading_ = std::make_shared<current_reading>();
    std::shared_ptr<scan_result> scan_ = std::make_shared<scan_result>();
    std::shared_ptr<std::string> answer_ = std::make_shared<std::string>();
};

} // namespace tavlar::acquire
