// s5tool autoload: the unattended auto-load without a window, for scheduled
// jobs. It takes exactly the text the viewer takes after "/al:" and runs the
// same attempts with the same waits; progress and outcome go to standard
// output. Exit status: 0 archive downloaded and saved, 1 not, 2 argument refused.
#include "acquire/acquisition_session.h"
#include "acquire/autoload_target.h"
#include "acquire/fastload_args.h"
#include "acquire/fastload_run.h"
#include "base/strings.h"
#include "history_hook.h"
#include "meter_cli.h"
#include "surelcom.h"

#include <cstdio>
#include <thread>

namespace s5tool {
namespace {

using namespace tavlar;

std::string caption_of(const autoload_view& v) {
    if (v.caption_id == k_caption_try)
        return std::string(lang_text(k_caption_try)) + std::to_string(v.attempt) + std::string(lang_text(k_caption_of)) +
               std::to_string(v.attempts);
    return std::string(lang_text(v.caption_id));
}

struct autoload_args {
    std::string text;
    link_cli link;
};

void define(CLI::App& app, autoload_args& a) {
    app.add_option("arguments", a.text, "\"PORT,SPEED,ADDRESS,x,x,x,ATTEMPTS,FOLDER\"")->required();
    add_link_options(app, a.link, "57600", with_trace | without_speed | without_port);
}

int run_autoload(autoload_args& a) {
    const auto settings = parse_autoload_args(a.text);
    if (!settings) {
        std::fprintf(stderr,
                     "s5tool: the argument is refused: it needs PORT 1..6, a non-negative SPEED, an ADDRESS 0..99 or\n"
                     "text, three unused fields, ATTEMPTS and an existing FOLDER: %s\n",
                     a.text.c_str());
        return 2;
    }
    set_langid(a.link.lang == "ru" ? lang_russian : lang_english);
    a.link.apply();

    // The run's own port, speed and address go into the target; --device,
    // --timeout and --trace come from the options.
    acquire::acquisition_session session;
    acquire::link_target t = a.link.target;
    t.port_index = uint8_t(settings->port);
    session.set_target(t);
    const auto target = make_jobs_autoload_target(session);
    autoload_run run(*settings, *target);
    const autoload_view& v = run.view();
    std::printf("%s %s bit/s%s%s\n", v.panels[0].c_str(), v.panels[1].c_str(),
                settings->address >= 0 ? ", address " : ", direct line", v.panels[2].c_str());
    std::string caption, panel4;
    int percent = -1;
    while (!run.finished()) {
        const auto wait = run.step();
        if (caption_of(v) != caption) {
            caption = caption_of(v);
            std::printf("%s\n", caption.c_str());
            percent = -1;
        }
        if (v.panels[4] != panel4) {
            panel4 = v.panels[4];
            std::printf("  %s\n", panel4.c_str());
        }
        // Progress in steps of ten, so a log stays short.
        if (v.percent / 10 != percent / 10 && !run.closing()) {
            percent = v.percent;
            std::printf("  %d%%\n", v.percent);
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(wait);
    }
    std::printf("%s\n", run.succeeded() ? ("saved " + run.file()).c_str() : "no archive saved");
    // A failed merge into the history is a failure of the run: the archive is
    // saved, but a scheduled job must notice that the history misses it.
    const bool merged = !run.succeeded() || history_after_save(target->saved_image(), run.file());
    return run.succeeded() && merged ? 0 : 1;
}

const subcommand_registrar autoload_command(cli_subcommand<autoload_args>(
    "autoload", "unattended download of one archive into a folder, with attempts (as tavlar /al:)", define,
    run_autoload,
    "PORT 1..6 (COM1..COM6); SPEED in bit/s; ADDRESS 0..99 for the RS-485 network,\n"
    "anything else for a direct line; ATTEMPTS 1..99; FOLDER an existing folder.\n"
    "The archive is saved as FOLDER/DD_MM_YY__H.ss5 (local date and hour); --device\n"
    "maps the argument's port.\n"
    "Exit status: 0 saved, 1 every attempt failed or the save failed, 2 argument refused."));

} // namespace
} // namespace s5tool
