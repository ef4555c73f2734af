// The auto-load run over a scripted download and save: attempts, waits,
// captions, status-bar messages and the file of each attempt.
#include "acquire/fastload_run.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tavlar;
using namespace std::chrono_literals;

namespace {

// One attempt as the target plays it.
struct attempt_script {
    bool starts = true;
    // Number of polls that still report a running download: with 2, the third poll is the one that
    // finishes.
    int polls_before_end = 2;
    bool ok = true;
    std::string message;
};

// Plays one attempt_script per started attempt and records the paths it is given, so a test can
// compare what the run asked for with what it shows. The public fields are set before the run
// starts and read after it.
class scripted_target : public autoload_target {
  public:
    std::deque<attempt_script> attempts;
    std::string save_result;
    std::vector<std::string> saved;
    int started = 0;

    // Takes the next script off the queue even when that script refuses to start. The queue must
    // not be empty here, so a test supplies at least as many scripts as the run makes attempts.
    bool start_download(const autoload_settings&) override {
        current_ = attempts.front();
        attempts.pop_front();
        polls_ = 0;
        // Adds 0 or 1: a refused start uses up a script but is not counted.
        started += current_.starts;
        return current_.starts;
    }
    autoload_download_state poll_download() override {
        autoload_download_state s;
        ++polls_;
        // Gives 40, 80, then 120 cut to 100, so a default script reaches 100 percent on the same
        // third poll that finishes it.
        s.percent = std::min(100, polls_ * 40);
        if (polls_ > current_.polls_before_end) {
            s.finished = true;
            s.ok = current_.ok;
            s.message = current_.message;
        }
        return s;
    }
    std::string save_archive(const std::string& path) override {
        saved.push_back(path);
        return save_result;
    }
    // Kept apart from saved, so a test can tell a name that was merely checked from one that an
    // archive was written to.
    std::string check_save(const std::string& path) override {
        checked.push_back(path);
        return check_result;
    }
    std::string check_result;
    std::vector<std::string> checked;

  private:
    attempt_script current_;
    int polls_ = 0;
};

// Port 1 and speed 4 are what the panels show as "COM2" and "9600"; the default address of -1
// means a direct download and leaves the address panel blank.
autoload_settings settings(int attempts, int address = -1) {
    autoload_settings s;
    s.port = 1;
    s.speed = 4;
    s.address = address;
    s.attempts = attempts;
    s.folder = "/srv/arc";
    return s;
}

// Runs to the end; returns the waits in order, squeezing runs of polls into one entry.
std::vector<std::chrono::milliseconds> run_all(autoload_run& run, std::vector<int>* captions = nullptr) {
    std::vector<std::chrono::milliseconds> waits;
    // The bound of 1000 steps turns a run that never ends into a failed expectation below instead
    // of a hanging test.
    for (int guard = 0; !run.finished() && guard < 1000; ++guard) {
        const auto wait = run.step();
        // Notes a caption only when it differs from the last one, so the list holds the changes
        // and not one entry per step.
        if (captions && (captions->empty() || captions->back() != run.view().caption_id))
            captions->push_back(run.view().caption_id);
        // The number of polls depends on the script, so consecutive poll waits count as one;
        // longer waits are kept one by one, since the tests compare them exactly.
        if (wait == autoload_run::poll_interval && !waits.empty() && waits.back() == wait)
            continue;
        waits.push_back(wait);
    }
    EXPECT_TRUE(run.finished());
    return waits;
}

std::tm hour(int h) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = h;
    return t;
}

} // namespace

TEST(AutoloadRun, FirstAttemptSavesAndCloses) {
    scripted_target target;
    target.attempts = {{}};
    autoload_run run(settings(3, 7), target, [] { return hour(14); });
    EXPECT_EQ(run.view().panels[0], "COM2");
    EXPECT_EQ(run.view().panels[1], "9600");
    EXPECT_EQ(run.view().panels[2], "7");
    std::vector<int> captions;
    const auto waits = run_all(run, &captions);
    // The squeezed polls come first, then 2 s with the result on show, the 1 s close timer, and 0
    // from the step that finishes the run.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{100ms, 2000ms, 1000ms, 0ms}));
    EXPECT_EQ(captions, (std::vector<int>{k_caption_try, k_caption_success}));
    EXPECT_TRUE(run.succeeded());
    EXPECT_EQ(target.saved, std::vector<std::string>{"/srv/arc/05_03_24__14.ss5"});
    EXPECT_EQ(run.view().panels[4], "/srv/arc/05_03_24__14.ss5");
    EXPECT_EQ(run.view().percent, 100);
}

TEST(AutoloadRun, FailedAttemptsRetryWithANewFileName) {
    scripted_target target;
    // Fields are starts, polls, ok, message: the first attempt starts and fails on its second
    // poll, the second never starts, and the third runs on the defaults and succeeds.
    target.attempts = {{true, 1, false, "No communication with the device"}, {false, 0, false, ""}, {}};
    int h = 9;
    // The clock moves on an hour with each reading, from 9, so the hour in the saved name tells
    // how often the run has read it.
    autoload_run run(settings(3), target, [&] { return hour(h++); });
    EXPECT_EQ(run.view().panels[2], ""); // direct download: no address
    std::vector<int> seen_attempts;
    std::vector<int> captions;
    std::vector<std::chrono::milliseconds> waits;
    while (!run.finished()) {
        waits.push_back(run.step());
        if (run.view().caption_id == k_caption_load_error && run.view().attempt == 1) {
            EXPECT_EQ(run.view().panels[4], "No communication with the device"); // the driver's message stays
        }
        if (seen_attempts.empty() || seen_attempts.back() != run.view().attempt)
            seen_attempts.push_back(run.view().attempt);
        if (captions.empty() || captions.back() != run.view().caption_id)
            captions.push_back(run.view().caption_id);
    }
    EXPECT_EQ(seen_attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(captions, (std::vector<int>{k_caption_try, k_caption_load_error, k_caption_try, k_caption_load_error,
                                          k_caption_try, k_caption_success}));
    EXPECT_TRUE(run.succeeded());
    // One clock reading per attempt: the third attempt names the file after hour 11.
    EXPECT_EQ(target.saved, std::vector<std::string>{"/srv/arc/05_03_24__11.ss5"});
    EXPECT_EQ(target.started, 2);
    // 1 s after a failure, then 1 s before the next attempt.
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 1000ms), 5); // 2 failures x 2 waits + the close timer
}

TEST(AutoloadRun, AllAttemptsFail) {
    // A setting of 0 still makes one attempt, hence the separate value of made below.
    for (int attempts : {0, 1, 2}) {
        scripted_target target;
        // Three scripts are queued whatever the setting, so the number left over proves how many
        // attempts were made: with 2 attempts, 1 script remains.
        for (int i = 0; i < 3; ++i)
            target.attempts.push_back({true, 0, false, "MODBUS error № 2"});
        autoload_run run(settings(attempts, 3), target, [] { return hour(1); });
        std::vector<int> captions;
        const auto waits = run_all(run, &captions);
        const int made = attempts < 1 ? 1 : attempts;
        EXPECT_EQ(run.view().attempts, made);
        EXPECT_EQ(run.view().attempt, made);
        EXPECT_FALSE(run.succeeded());
        EXPECT_EQ(run.view().caption_id, k_caption_load_error);
        EXPECT_EQ(run.view().panels[4], "MODBUS error № 2");
        EXPECT_TRUE(target.saved.empty());
        EXPECT_EQ(int(target.attempts.size()), 3 - made);
        EXPECT_EQ(waits.back(), 0ms);
        EXPECT_EQ(waits[waits.size() - 2], 1000ms); // the close timer
        // After the last failure the run waits 2 s, as it does after a success, and not the two 1
        // s waits that lead to another attempt.
        EXPECT_EQ(waits[waits.size() - 3], 2000ms);
    }
}

TEST(AutoloadRun, RefusedSaveEndsTheRunWithoutRetry) {
    scripted_target target;
    // The second script is there to be left unused: one remaining at the end shows that a refused
    // save was not tried again.
    target.attempts = {{}, {}};
    target.save_result = "Could not save archive - driver error";
    autoload_run run(settings(2), target, [] { return hour(1); });
    run_all(run);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(run.view().caption_id, k_caption_save_error);
    EXPECT_EQ(run.view().panels[4], "Could not save archive - driver error");
    EXPECT_EQ(target.attempts.size(), 1u);
}

// A name that cannot take the archive ends the run before any download: the
// file's problem does not pass with another attempt.
TEST(AutoloadRun, RefusedFileEndsTheRunBeforeTheDownload) {
    scripted_target target;
    target.attempts = {{}, {}};
    target.check_result = "A symbolic link stands at the archive file's name";
    autoload_run run(settings(2), target, [] { return hour(1); });
    run_all(run);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(target.started, 0);
    // The check receives the same dated path that a save would have used, although no download has
    // started.
    EXPECT_EQ(target.checked, std::vector<std::string>{"/srv/arc/05_03_24__1.ss5"});
    EXPECT_EQ(run.view().caption_id, k_caption_save_error);
    EXPECT_EQ(run.view().panels[4], target.check_result);
}
