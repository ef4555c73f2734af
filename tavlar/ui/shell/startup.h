// The viewer as a process: start-up in its fixed order, the windows of the run,
// the single-instance rule, and the end of the run.
#pragma once

#include "archive_document.h"
#include "acquire/fastload_args.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavlar {

class Tfastload_form;
class autoload_target;

struct startup_options {
    QStringList arguments;   // command-line arguments after the program name
    QString program_folder;  // folder of the program file; empty: the running executable's
    QString lock_folder;     // folder of the single-instance lock; empty: the runtime folder
    int splash_tick_ms = 100; // the splash shows for 31 ticks
    // What an auto-load run ("/al:") downloads and saves with; empty: the acquisition jobs.
    std::function<std::unique_ptr<autoload_target>()> make_autoload;
};

// Name of the single-instance lock (the same for every user session on a machine).
inline constexpr const char* single_instance_name = "archive surel-5 stat3.3";

class tavlar_application {
  public:
    explicit tavlar_application(startup_options options);
    // Closes and deletes the windows, forgets the updaters and releases the lock.
    ~tavlar_application();

    // Runs the start-up up to the message loop. False when the program must end
    // at once (another instance runs: the box was shown).
    bool start();
    // start(), then the message loop; the exit code of the program: in an
    // auto-load run 0 when an archive was downloaded and saved, else 1.
    int run();
    // The document the windows show (also for the acquisition and the Excel
    // export: a download ends in document().image_received).
    archive_document& document() { return *document_; }
    // The auto-load window of an auto-load run (null otherwise).
    Tfastload_form* fastload_form() const { return fastload_.get(); }

  private:
    bool start_autoload();
    bool merge_autoload_into_history();
    void create_windows();
    bool acquire_single_instance();
    startup_options options_;
    std::unique_ptr<archive_document> document_; // outlives the windows
    std::unique_ptr<QLockFile> lock_;
    std::optional<autoload_settings> autoload_;
    std::unique_ptr<autoload_target> autoload_target_;
    std::unique_ptr<Tfastload_form> fastload_;
};

// Resets the shell and acquisition state to their start values (a fresh run).
void reset_run_state();

} // namespace tavlar
