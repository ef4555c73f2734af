#include "acquire/autoload_target.h"

#include "acquire/acquisition_state.h"
#include "acquire/archive_target.h"
#include "acquire/port_problem.h"
#include "acquire/downloads.h"
#include "base/strings.h"
#include "core_texts.h"

#include "surelcom.h"

#include <cstring>

namespace tavlar {
namespace {

constexpr int k_save_refused_text = 306; // "Could not save archive - driver error"
constexpr int k_recovery_text = 2305;    // "The archive image is kept in "

class jobs_target final : public autoload_target {
  public:
    explicit jobs_target(acquire::acquisition_state& state) : state_(state) {}

    bool start_download(const autoload_settings& s) override {
        state_.port_index = uint8_t(s.port);
        state_.speed_index = s.speed;
        state_.net_address = uint8_t(s.address);
        acquire::select_port(state_);
        // Quiet mode: the library's file operations show no boxes and a save overwrites.
        s5_fastload_mode(1);
        job_ = s.address < 0 ? acquire::make_direct_download(state_)
                             : acquire::make_network_download(state_, uint8_t(s.address));
        // A download that cannot start shows nothing here: the attempt fails.
        return job_->start();
    }

    autoload_download_state poll_download() override {
        const acquire::job_report r = job_->poll();
        autoload_download_state s;
        s.percent = r.percent;
        s.finished = r.phase != acquire::job_phase::running;
        s.ok = r.phase == acquire::job_phase::succeeded;
        if (r.message && !s.ok) {
            const builtin_texts texts(langid() == lang_english ? language::english : language::russian);
            s.message = r.message->first_box(texts);
        }
        // A port that could not be opened says why, whatever the exchange reported.
        if (s.finished && !s.ok) {
            const std::string port = acquire::port_problem("COM" + std::to_string(state_.port_index + 1));
            if (!port.empty())
                s.message = s.message.empty() ? port : s.message + ": " + port;
        }
        return s;
    }

    std::string check_save(const std::string& path) override { return acquire::archive_target_problem(path); }

    std::string save_archive(const std::string& path) override {
        uint8_t name[256], out_name[256];
        uint8_t ok = 0;
        // Checked again: the folder may have changed during the download.
        std::string problem = acquire::archive_target_problem(path);
        if (problem.empty()) {
            name[0] = uint8_t(path.size());
            std::memcpy(name + 1, path.data(), path.size());
            if (s5_save_arc(state_.archive_slot, name, out_name, 255, &ok) == 1 && ok) {
                state_.archive_saved = true;
                return {};
            }
            problem = std::string(lang_text(k_save_refused_text));
        }
        // The downloaded image is not lost with the file.
        const acquire::recovery_result kept = acquire::keep_for_recovery(state_.archive_slot);
        if (!kept.path.empty())
            problem += "; " + std::string(lang_text(k_recovery_text)) + kept.path;
        return problem;
    }

  private:
    acquire::acquisition_state& state_;
    std::unique_ptr<acquire::job> job_;
};

} // namespace

std::unique_ptr<autoload_target> make_jobs_autoload_target(acquire::acquisition_state& state) {
    return std::make_unique<jobs_target>(state);
}

} // namespace tavlar
