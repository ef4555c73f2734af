/*
 * Runs one meter operation at a time as a job and keeps its outcome. The start_ methods build a
 * job and hand it to start(); the caller then drives poll() or wait(), and when the job is seen to
 * have ended, finish() clears running_ and stores either the error or the downloaded image slot. A
 * start while another operation runs is refused and only recorded as an error. The session owns
 * the image slot until take_image() hands it over or free_image() releases it.
 */
#include "acquisition_session.h"

#include "downloads.h"
#include "port_devices.h"

#include "surelcom.h"

#include <utility>

namespace tavlar::acquire {

namespace {

// The device path the target's port opens (for the messages of a failure).
std::string device_of(const link_target& t) { return t.port_index < kPortCount ? port_device(t.port_index) : std::string(); }

} // namespace

// The three kinds of download share one name, so the text does not tell them apart.
std::string_view operation_name(operation op) {
    switch (op) {
    case operation::none: return "none";
    case operation::direct_download:
    case operation::carrier_download:
    case operation::network_download: return "download";
    case operation::carrier_list: return "carrier list";
    case operation::carrier_clear: return "carrier clear";
    case operation::config_read: return "config read";
    case operation::config_write: return "config write";
    case operation::clock_write: return "clock set";
    case operation::current_values: return "current values";
    case operation::commutator_scan: return "scan";
    case operation::modem_command: return "modem command";
    }
    return "none";
}

// The most specific cause wins: a refusal first, then the port's own failure, then the first box
// of the job's message, and the bare link state when nothing else was recorded.
std::string session_error::text(const text_source& texts, language lang) const {
    if (refused_busy)
        return lang == language::russian ? "Линия занята другой операцией с прибором"
                                         : "The line is busy with another meter operation";
    if (port)
        return port->text(lang);
    if (message)
        return message->first_box(texts);
    return texts.text(link_state_text(link_state));
}

// The job must have ended before its slot can be released. finish() then sorts out the slot: if
// the job succeeded just before the cancel took effect, the slot moves to image_ and free_image()
// below releases it.
acquisition_session::~acquisition_session() {
    if (job_ && busy()) {
        job_->cancel();
        finish(job_->wait());
    }
    job_.reset();
    free_image();
}

void acquisition_session::free_image() {
    if (image_ != no_slot)
        s5_free_data(image_);
    image_ = no_slot;
}

// Ownership passes to the caller, who then has to free the slot. A second call returns nothing,
// and the session will not free that slot any more.
std::optional<std::uint8_t> acquisition_session::take_image() {
    if (image_ == no_slot)
        return std::nullopt;
    return std::exchange(image_, no_slot);
}

// j may be null only while the session is busy, because the refusal returns before j is used.
// running_ is set last, after the job has really started, so a failed launch leaves nothing for
// finish() to do.
bool acquisition_session::start(operation op, std::unique_ptr<job> j) {
    if (busy()) {
        // The running operation keeps the line and its own outcome.
        session_error e;
        e.what = op;
        e.refused_busy = true;
        e.target = target_;
        error_ = e;
        return false;
    }
    last_ = op;
    error_.reset();
    // Kept apart from target_ so that a later change of target does not alter what an error of
    // this run reports.
    running_target_ = target_;
    apply_target(target_);
    job_ = std::move(j);
    if (!job_->start()) {
        // The job is polled once for its message before it is dropped.
        const job_report r = job_->poll();
        session_error e;
        e.what = op;
        e.message = r.message;
        e.target = running_target_;
        e.device = device_of(running_target_);
        error_ = e;
        job_.reset();
        return false;
    }
    running_ = op;
    return true;
}

job_report acquisition_session::poll() {
    if (!job_)
        return job_report{};
    const job_report r = job_->poll();
    // finish() sets running_ back to none, so it handles an operation once. job_ is kept, and
    // later polls still return its final report.
    if (r.phase != job_phase::running && busy())
        finish(r);
    return r;
}

// Polls through the session rather than the job, so finish() has run by the time the final report
// is returned.
job_report acquisition_session::wait(std::chrono::milliseconds step) {
    return poll_until_ended([this] { return poll(); }, step);
}

// Only asks the job to stop; the outcome is settled by the poll that sees it ended.
void acquisition_session::cancel() {
    if (job_ && busy())
        job_->cancel();
}

void acquisition_session::finish(const job_report& r) {
    const operation op = running_;
    running_ = operation::none;
    error_.reset(); // a refusal seen while this one ran is past
    const bool download =
        op == operation::direct_download || op == operation::carrier_download || op == operation::network_download;
    if (r.phase == job_phase::succeeded) {
        // The slot is taken out of the shared holder, which leaves it with one owner. The download
        // starters emptied image_ beforehand, so no earlier slot is overwritten here.
        if (download)
            image_ = std::exchange(*download_slot_, no_slot);
        return;
    }
    // An unsuccessful download may already have obtained a slot, which would stay occupied if it
    // were not freed here.
    if (download && *download_slot_ != no_slot) {
        s5_free_data(*download_slot_);
        *download_slot_ = no_slot;
    }
    // A run that ended without success or failure, such as a cancelled one, leaves no error.
    if (r.phase != job_phase::failed)
        return;
    session_error e;
    e.what = op;
    e.message = r.message;
    e.link_state = r.link_state;
    e.port = last_port_failure(running_target_.port_index);
    e.target = running_target_;
    e.device = device_of(running_target_);
    error_ = e;
}

bool acquisition_session::start_direct_download() {
    // Must come before free_image(), so that a refused request does not cost the caller the image
    // already held. The null job only makes start() record the refusal.
    if (busy())
        return start(operation::direct_download, nullptr);
    free_image();
    return start(operation::direct_download, make_direct_download(target_, download_slot_));
}

bool acquisition_session::start_carrier_download(std::optional<std::uint8_t> entry_type) {
    if (busy())
        return start(operation::carrier_download, nullptr);
    free_image();
    return start(operation::carrier_download, make_carrier_download(target_, entry_type, download_slot_));
}

bool acquisition_session::start_network_download() {
    if (busy())
        return start(operation::network_download, nullptr);
    free_image();
    // The network flag is set on the job's copy; target_ keeps its own setting.
    link_target t = target_;
    t.network = true;
    return start(operation::network_download, make_network_download(t, download_slot_));
}

bool acquisition_session::start_carrier_list() {
    if (busy())
        return start(operation::carrier_list, nullptr);
    // A new list for each run: whoever still holds the earlier one keeps it unchanged.
    carrier_ = std::make_shared<carrier_list>();
    return start(operation::carrier_list, make_carrier_list_read(target_, carrier_));
}

// Nothing is replaced before the start, so the busy test only has to avoid building a job that
// would be refused.
bool acquisition_session::start_carrier_clear() { return start(operation::carrier_clear, busy() ? nullptr : make_carrier_clear(target_)); }

bool acquisition_session::start_config_read() {
    return start(operation::config_read, busy() ? nullptr : make_config_read(target_, config_));
}

bool acquisition_session::start_config_write(const std::array<std::uint8_t, 21>& block, config_write_options options) {
    return start(operation::config_write, busy() ? nullptr : make_config_write(target_, block, options));
}

bool acquisition_session::start_clock_write() {
    return start(operation::clock_write, busy() ? nullptr : make_clock_write(target_));
}

bool acquisition_session::start_current_values() {
    if (busy())
        return start(operation::current_values, nullptr);
    reading_ = std::make_shared<current_reading>();
    return start(operation::current_values, make_current_values(target_, reading_));
}

bool acquisition_session::start_commutator_scan(std::optional<float> gap) {
    if (busy())
        return start(operation::commutator_scan, nullptr);
    scan_ = std::make_shared<scan_result>();
    return start(operation::commutator_scan, make_commutator_scan(target_, gap, scan_));
}

bool acquisition_session::start_modem_command(std::string command) {
    if (busy())
        return start(operation::modem_command, nullptr);
    // Replaced only after the busy test, since a running modem command still writes to the current
    // string.
    answer_ = std::make_shared<std::string>();
    return start(operation::modem_command, make_modem_command(target_, std::move(command), answer_));
}

} // namespace tavlar::acquire
