// Jobs: every operation with a meter has the same shape, so the windows,
// s5tool and the auto-load drive them alike and show their reports where
// they like.
//
//     auto j = make_direct_download(target, slot);
//     if (j->start()) { while (j->poll().phase == job_phase::running) wait 100 ms; }
//     report r = j->poll();   // phase, percent, link state, stage, message
//
// start, poll and cancel are called from one thread (the front end's); the
// work runs on a thread of the job, which only touches the job's own data.
// Front ends do not make jobs themselves: the acquisition session
// (acquisition_session.h) makes them and holds the line while one runs.
#pragma once

#include "base/background_work.h"
#include "core_texts.h"
#include "no_slot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tavlar::acquire {

enum class job_phase : std::uint8_t { idle, running, succeeded, failed, cancelled };

// Caption of a message box: "ERROR" for failures, "!" or "!!!" for successes.
enum class message_caption : std::uint8_t { error, notice, notice3 };

// A message for the user: a text, then a suffix (a Modbus error number), and
// optionally a second text, either after a line break in the same box or in a
// box of its own.
struct job_message {
    job_message() = default;
    explicit(false) job_message(text_id t, std::string s = {}) : text(t), suffix(std::move(s)) {}

    text_id text = text_id::acq_exchange_error;
    std::string suffix;
    std::optional<text_id> follow_up;
    bool follow_up_separate = false;
    message_caption caption = message_caption::error;
    // What the text refers to, for the lines that explain a failure (failure_advice.h).
    std::optional<std::uint8_t> exception_code; // the code of a Modbus exception reply
    std::optional<std::uint8_t> reply_address;  // the network address a reply came from
    std::optional<std::uint8_t> device_type;    // the type byte of a refused frame or carrier entry

    // The whole text of the first box (the follow-up included when in the same box).
    std::string first_box(const text_source& texts) const;
};

struct job_report {
    job_phase phase = job_phase::idle;
    int percent = 0;               // 0..100
    std::uint8_t link_state = 0;   // link status code 0..13 (link_state_text)
    int stage = 0;                 // job-specific step (config_write_stage)
    std::optional<job_message> message; // set once the job ended with a message
};

// Polls every `step` until the work is no longer running (command-line front
// ends and tests); the report of the end. `poll` is a job's or a session's.
template <class Poll>
job_report poll_until_ended(Poll&& poll, std::chrono::milliseconds step) {
    job_report r = poll();
    while (r.phase == job_phase::running) {
        std::this_thread::sleep_for(step);
        r = poll();
    }
    return r;
}

// What the job's thread sees: progress it publishes and the cancel request.
class job_context {
public:
    std::atomic<int> percent{0};
    std::atomic<int> link_state{0};
    std::atomic<int> stage{0};

    bool cancelled() const { return cancel_.load(std::memory_order_acquire); }
    // Waits up to `time`; false when cancelled meanwhile.
    bool wait_for(std::chrono::milliseconds time);
    void request_cancel();

private:
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// How the work ended: its phase and message.
struct job_outcome {
    job_phase phase = job_phase::failed;
    std::optional<job_message> message;

    static job_outcome success(std::optional<job_message> m = std::nullopt) { return {job_phase::succeeded, std::move(m)}; }
    static job_outcome failure(job_message m) { return {job_phase::failed, std::move(m)}; }
    static job_outcome failure(text_id t, std::string suffix = {}) { return {job_phase::failed, job_message(t, std::move(suffix))}; }
    static job_outcome cancelled() { return {job_phase::cancelled, std::nullopt}; }
};

class job {
public:
    using work_fn = std::function<job_outcome(job_context&)>;
    using hook_fn = std::function<void(const job_outcome&)>;

    // work runs on the job's thread; before_start (may refuse with a message)
    // and on_end run on the caller's thread, the latter in the poll that sees
    // the end; on_cancel runs in cancel() (e.g. asks the library to break).
    job(work_fn work, std::function<std::optional<job_outcome>()> before_start = {}, hook_fn on_end = {},
        std::function<void()> on_cancel = {});
    ~job();
    job(const job&) = delete;
    job& operator=(const job&) = delete;

    // Starts the work; false when it did not start (poll then tells why).
    bool start();
    // The report; never blocks.
    job_report poll();
    // Asks the work to stop at its next safe point.
    void cancel();
    // The link state reported until the work publishes its own.
    void set_initial_link_state(std::uint8_t state) { context_->link_state = state; }
    // The link state the work published last (without polling for the end).
    std::uint8_t link_state() const { return static_cast<std::uint8_t>(context_->link_state.load()); }
    // Waits for the end (command-line front ends and tests); the report of the end.
    job_report wait(std::chrono::milliseconds step = std::chrono::milliseconds(20));

private:
    work_fn work_;
    std::function<std::optional<job_outcome>()> before_start_;
    hook_fn on_end_;
    std::function<void()> on_cancel_;
    std::shared_ptr<job_context> context_ = std::make_shared<job_context>();
    job_outcome outcome_;
    job_phase phase_ = job_phase::idle;
    std::optional<background_work<job_outcome>> worker_; // last: it ends before what the work uses
};

} // namespace tavlar::acquire
