/*
 * Runs the unattended download as a state machine that never sleeps itself: a step does the work
 * of the current phase, sets the next phase and returns the wait before the next call. An attempt
 * checks the target file, starts the download, polls it and saves the archive. A failed download
 * leads to another attempt or to the end, while a file problem ends the run at once. The view is
 * updated along the way for the caller to show. The target is held by reference and must outlive
 * the run.
 */
#include "acquire/fastload_run.h"

#include "acquire/speed_table.h"

#include <cstdio>

namespace tavlar {
namespace {

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

std::string autoload_file_name(const std::string& folder, const std::tm& local) {
    char name[48];
    // tm_mon counts from 0 and tm_year from 1900, and the hour is not padded: 5 March 2024 at 7
    // o'clock gives "05_03_24__7.ss5". Attempts within one hour share a name.
    std::snprintf(name, sizeof name, "%02d_%02d_%02d__%d.ss5", local.tm_mday, local.tm_mon + 1,
                  (local.tm_year + 1900) % 100, local.tm_hour);
    // A folder given with its trailing "/" names the same place.
    const bool slash = !folder.empty() && folder.back() == '/';
    return folder + (slash ? "" : "/") + name;
}

// An empty clock is replaced by the local one here, because calling an empty std::function throws.
autoload_run::autoload_run(autoload_settings settings, autoload_target& target, clock_fn now)
    : settings_(std::move(settings)), target_(target), now_(now ? std::move(now) : clock_fn(local_now)) {
    view_.attempts = settings_.attempts_to_make();
    view_.panels[0] = autoload_port_name(settings_.port);
    view_.panels[1] = std::to_string(acquire::speed_bits(settings_.speed));
    if (settings_.address >= 0)
        view_.panels[2] = std::to_string(settings_.address);
}

std::chrono::milliseconds autoload_run::step() {
    switch (phase_) {
    case phase::attempt_start: return begin_attempt();
    case phase::downloading: return poll();
    case phase::failed: return after_failure();
    case phase::retry:
        // The number goes up only here, so after_failure() still compares the attempt that has
        // just failed.
        ++view_.attempt;
        return begin_attempt();
    // The final wait is over when this case runs; close_armed then holds while the caller waits
    // out the close timer, which is what closing() reports.
    case phase::end_wait: phase_ = phase::close_armed; return close_timer;
    case phase::close_armed: phase_ = phase::done; return std::chrono::milliseconds(0);
    case phase::done: break;
    }
    return std::chrono::milliseconds(0);
}

std::chrono::milliseconds autoload_run::begin_attempt() {
    view_.caption_id = k_caption_try;
    view_.percent = 0;
    // The name is made anew for each attempt and kept, so poll() saves to the path that was
    // checked even if the hour changes during the download.
    file_ = autoload_file_name(settings_.folder, now_());
    view_.panels[4] = file_;
    // The file's problems do not pass with another attempt: the run ends before any download.
    if (const std::string problem = target_.check_save(file_); !problem.empty()) {
        view_.caption_id = k_caption_save_error;
        view_.panels[4] = problem;
        phase_ = phase::end_wait;
        return final_wait;
    }
    if (!target_.start_download(settings_)) {
        phase_ = phase::failed;
        return short_wait;
    }
    phase_ = phase::downloading;
    return poll_interval;
}

std::chrono::milliseconds autoload_run::poll() {
    const autoload_download_state s = target_.poll_download();
    view_.percent = s.percent;
    if (!s.finished)
        return poll_interval;
    if (!s.ok) {
        // Without a message the panel keeps the file name. The caption changes one step later, in
        // after_failure().
        if (!s.message.empty())
            view_.panels[4] = s.message;
        phase_ = phase::failed;
        return short_wait;
    }
    // A failed save is not retried: the run goes to its end with succeeded_ still false.
    const std::string save_message = target_.save_archive(file_);
    succeeded_ = save_message.empty();
    view_.caption_id = succeeded_ ? k_caption_success : k_caption_save_error;
    if (!succeeded_)
        view_.panels[4] = save_message;
    phase_ = phase::end_wait;
    return final_wait;
}

std::chrono::milliseconds autoload_run::after_failure() {
    view_.caption_id = k_caption_load_error;
    // With 3 attempts, failures of attempts 1 and 2 lead to a retry and 3 <= 3 ends the run. A
    // retry starts after two short waits, 2 seconds in total.
    if (view_.attempts <= view_.attempt) {
        phase_ = phase::end_wait;
        return final_wait;
    }
    phase_ = phase::retry;
    return short_wait;
}

} // namespace tavlar
