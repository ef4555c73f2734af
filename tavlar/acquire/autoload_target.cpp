#include "acquire/autoload_target.h"

#include "acquire/acquisition_session.h"
#include "acquire/archive_target.h"
#include "acquire/port_diagnosis.h"
#include "base/strings.h"
#include "core_texts.h"

#include "surel_text/length_prefixed.h"
#include "surelcom.h"


namespace tavlar {
namespace {

constexpr int k_save_refused_text = 306; // "Could not save archive - driver error"
constexpr int k_recovery_text = 2305;    // "The archive image is kept in "

language current_language() { return langid() == lang_english ? language::english : language::russian; }

class session_target final : public autoload_target {
  public:
    explicit session_target(acquire::acquisition_session& session) : session_(session) {}
    ~session_target() override { free_image(); }
    session_target(const session_target&) = delete;
    session_target& operator=(const session_target&) = delete;

    bool start_download(const autoload_settings& s) override {
        free_image();
        acquire::link_target t = session_.target();
        t.port_index = uint8_t(s.port);
        t.speed_index = s.speed;
        t.network = s.address >= 0;
        t.net_address = s.address >= 0 ? uint8_t(s.address) : 0;
        session_.set_target(t);
        // Quiet mode: the library's file operations show no boxes and a save overwrites.
        s5_fastload_mode(1);
        // A download that cannot start shows nothing here: the attempt fails.
        return t.network ? session_.start_network_download() : session_.start_direct_download();
    }

    autoload_download_state poll_download() override {
        const acquire::job_report r = session_.poll();
        autoload_download_state s;
        s.percent = r.percent;
        s.finished = r.phase != acquire::job_phase::running;
        s.ok = r.phase == acquire::job_phase::succeeded;
        if (s.finished) {
            if (auto slot = session_.take_image())
                image_ = *slot;
            if (const auto& e = session_.error(); e && (e->message || e->port)) {
                const builtin_texts texts(current_language());
                s.message = e->text(texts, current_language());
            }
        }
        // A port that could not be opened says why, whatever the exchange reported.
        if (s.finished && !s.ok) {
            if (const auto failure = acquire::last_port_failure(session_.target().port_index)) {
                const std::string port = failure->text(current_language());
                if (s.message.find(port) == std::string::npos)
                    s.message = s.message.empty() ? port : s.message + ": " + port;
            }
        }
        return s;
    }

    std::string check_save(const std::string& path) override { return acquire::archive_target_problem(path); }

    std::string save_archive(const std::string& path) override {
        uint8_t name[256], out_name[256];
        uint8_t ok = 0;
        if (image_ == no_slot)
            return std::string(lang_text(k_save_refused_text));
        // Checked again: the folder may have changed during the download
        // (names over 255 bytes are refused there, never cut).
        std::string problem = acquire::archive_target_problem(path);
        if (problem.empty()) {
            surel::text::put_length_prefixed(name, path);
            if (s5_save_arc(image_, name, out_name, 255, &ok) == 1 && ok)
                return {};
            problem = std::string(lang_text(k_save_refused_text));
        }
        // The downloaded image is not lost with the file.
        const acquire::recovery_result kept = acquire::keep_for_recovery(image_);
        if (!kept.path.empty())
            problem += "; " + std::string(lang_text(k_recovery_text)) + kept.path;
        return problem;
    }

    uint8_t saved_image() const override { return image_; }

  private:
    void free_image() {
        if (image_ != no_slot)
            s5_free_data(image_);
        image_ = no_slot;
    }

    acquire::acquisition_session& session_;
    uint8_t image_ = no_slot;
};

} // namespace

std::unique_ptr<autoload_target> make_jobs_autoload_target(acquire::acquisition_session& session) {
    return std::make_unique<session_target>(session);
}

} // namespace tavlar
