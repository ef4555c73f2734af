// The viewer as a process: start-up in its fixed order, the windows of the run,
// the single-instance rule, and the end of the run.
#pragma once

#include "archive_document.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavlar {

struct startup_options {
    QStringList arguments;   // command-line arguments after the program name
    QString program_folder;  // folder of the program file; empty: the running executable's
    QString lock_folder;     // folder of the single-instance lock; empty: the runtime folder
    int splash_tick_ms = 100; // the splash shows for 31 ticks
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
    // start(), then the message loop; the exit code of the program.
    int run();
    // The document the windows show (also for the acquisition and the Excel
    // export: a download ends in document().take_downloaded_slot).
    archive_document& document() { return *document_; }

  private:
    void create_windows();
    bool acquire_single_instance();
    startup_options options_;
    std::unique_ptr<archive_document> document_; // outlives the windows
    std::unique_ptr<QLockFile> lock_;
};

// Resets the shell and acquisition state to their start values (a fresh run).
void reset_run_state();

} // namespace tavlar
