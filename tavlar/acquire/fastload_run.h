// The unattended auto-load run, without windows: attempts, the waits between
// them, the archive file name and what the window (or the console) shows.
// The caller drives it: call step(), wait the time it returns, call it again
// until finished(). Downloading and saving are the target's.
#pragma once

#include "acquire/fastload_args.h"
#include "no_slot.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

namespace tavlar {

// What one running download reports.
struct autoload_download_state {
    bool finished = false;
    bool ok = false;
    int percent = 0;       // 0..100
    std::string message;   // the driver's message for the status bar (with the Modbus error number); empty: none
};

// Downloading and saving one archive, as the run needs them.
class autoload_target {
  public:
    virtual ~autoload_target() = default;
    // Starts downloading one archive (direct when settings.address < 0); false
    // when it cannot start (the attempt fails without a message).
    virtual bool start_download(const autoload_settings& settings) = 0;
    // The running download's state.
    virtual autoload_download_state poll_download() = 0;
    // Saves the downloaded archive as path, replacing an archive file there;
    // empty when saved, else the message for the status bar.
    virtual std::string save_archive(const std::string& path) = 0;
    // Why path cannot take the archive, asked before each download so a
    // download is never thrown away for its file; empty when it can. A target
    // that does not save to the file system has nothing to check.
    virtual std::string check_save(const std::string& path) { (void)path; return {}; }
    // The slot of the archive saved last (for the history merge), no_slot when none.
    virtual uint8_t saved_image() const { return no_slot; }
};

// Texts of the run (ids of the viewer's text table).
inline constexpr int k_caption_try = 514;        // "... попытка " + n
inline constexpr int k_caption_of = 515;         // " из " + m
inline constexpr int k_caption_load_error = 516;
inline constexpr int k_caption_save_error = 517;
inline constexpr int k_caption_success = 518;

// What the auto-load window shows.
struct autoload_view {
    int caption_id = k_caption_try; // k_caption_try: the attempt caption with attempt and attempts
    int attempt = 1;
    int attempts = 1;
    int percent = 0;
    std::string panels[5];        // port, bit rate, address, (unused), file name or message
};

// Archive file name of an attempt: FOLDER/DD_MM_YY__H.ss5 from the local date and hour.
std::string autoload_file_name(const std::string& folder, const std::tm& local);

class autoload_run {
  public:
    using clock_fn = std::function<std::tm()>;
    // now gives the local date and time (the file name of each attempt).
    autoload_run(autoload_settings settings, autoload_target& target, clock_fn now = {});

    // Does the next piece of work; returns how long the caller waits before the next call.
    std::chrono::milliseconds step();
    // True once the run has ended (the close timer has run).
    bool finished() const { return phase_ == phase::done; }
    // True when an archive was downloaded and saved.
    bool succeeded() const { return succeeded_; }
    // True while the close timer runs (the last wait), and after.
    bool closing() const { return phase_ == phase::close_armed || phase_ == phase::done; }

    const autoload_view& view() const { return view_; }
    const autoload_settings& settings() const { return settings_; }
    // Full name of the current attempt's archive file.
    const std::string& file() const { return file_; }

    // Interval of a download poll; the waits of the run.
    static constexpr std::chrono::milliseconds poll_interval{100};
    static constexpr std::chrono::milliseconds short_wait{1000};
    static constexpr std::chrono::milliseconds final_wait{2000};
    static constexpr std::chrono::milliseconds close_timer{1000};

  private:
    enum class phase { attempt_start, downloading, failed, retry, end_wait, close_armed, done };
    std::chrono::milliseconds begin_attempt();
    std::chrono::milliseconds poll();
    std::chrono::milliseconds after_failure();

    autoload_settings settings_;
    autoload_target& target_;
    clock_fn now_;
    phase phase_ = phase::attempt_start;
    autoload_view view_;
    std::string file_;
    bool succeeded_ = false;
};

} // namespace tavlar
