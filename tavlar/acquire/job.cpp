/*
 * Runs one piece of work on its own thread while the front end starts, polls and cancels it. The
 * two sides meet in the job_context: the work publishes progress through atomics and looks there
 * for the cancel request. The outcome changes hands in poll(), which takes it from the finished
 * worker, sets the final phase and runs the end hook. Cancelling is only a request, so the work
 * must check for it.
 */
#include "job.h"

namespace tavlar::acquire {

std::string job_message::first_box(const text_source& texts) const {
    std::string text = texts.text(this->text) + suffix;
    if (follow_up && !follow_up_separate)
        text += "\r\n" + texts.text(*follow_up);
    return text;
}

bool job_context::wait_for(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    // The wait yields true when the predicate holds, hence the negation; a cancel made earlier
    // returns false at once.
    return !wake_.wait_for(lock, time, [this] { return cancelled(); });
}

void job_context::request_cancel() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the mutex keeps it from falling between a waiter's check and its
        // sleep, where the wake-up would be lost.
        cancel_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

job::job(work_fn work, std::function<std::optional<job_outcome>()> before_start, hook_fn on_end,
         std::function<void()> on_cancel)
    : work_(std::move(work)), before_start_(std::move(before_start)), on_end_(std::move(on_end)),
      on_cancel_(std::move(on_cancel)) {}

job::~job() {
    if (worker_) {
        // The work is asked to stop before its worker is dropped; the end hook does not run on
        // this path.
        cancel();
        worker_.reset();
    }
}

bool job::start() {
    if (phase_ != job_phase::idle)
        return false;
    if (before_start_) {
        if (auto refused = before_start_()) {
            // The refusal becomes the job's outcome, so poll() reports its phase and message
            // though no thread ran.
            outcome_ = std::move(*refused);
            phase_ = outcome_.phase;
            return false;
        }
    }
    phase_ = job_phase::running;
    worker_.emplace([this, ctx = context_] {
        try {
            return work_(*ctx);
        } catch (const std::exception&) {
            // An exception would otherwise leave the work without an outcome; its own text is not
            // passed on.
            return job_outcome::failure(text_id::acq_exchange_error);
        }
    });
    return true;
}

job_report job::poll() {
    if (phase_ == job_phase::running && worker_->finished()) {
        outcome_ = worker_->take();
        worker_.reset();
        phase_ = outcome_.phase;
        if (on_end_)
            on_end_(outcome_);
    }
    job_report r;
    r.phase = phase_;
    r.percent = context_->percent.load();
    r.link_state = static_cast<std::uint8_t>(context_->link_state.load());
    r.stage = context_->stage.load();
    if (phase_ != job_phase::running && phase_ != job_phase::idle)
        r.message = outcome_.message;
    return r;
}

void job::cancel() {
    // A repeated cancel stops here, so the hook runs at most once.
    if (phase_ != job_phase::running || context_->cancelled())
        return;
    context_->request_cancel();
    if (on_cancel_)
        on_cancel_();
}

job_report job::wait(std::chrono::milliseconds step) {
    return poll_until_ended([this] { return poll(); }, step);
}

} // namespace tavlar::acquire
