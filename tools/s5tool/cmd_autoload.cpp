// s5tool autoload: the unattended auto-load without a window, for scheduled
// jobs. It takes exactly the text the viewer takes after "/al:" and runs the
// same attempts with the same waits; progress and outcome go to standard
// output. Exit status: 0 archive downloaded and saved, 1 not, 2 argument refused.
#include "acquire/acquisition_state.h"
#include "acquire/autoload_target.h"
#include "acquire/fastload_args.h"
#include "acquire/fastload_run.h"
#include "base/strings.h"
#include "history_hook.h"
#include "subcommand.h"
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

int run_autoload(std::vector<std::string> args) {
    std::string lang = "en";
    take_option(args, "lang", lang);
    if (lang != "en" && lang != "ru")
        throw usage_error("--lang takes en or ru");
    if (args.size() != 1)
        throw usage_error("autoload takes one argument: \"PORT,SPEED,ADDRESS,x,x,x,ATTEMPTS,FOLDER\"");
    const auto settings = parse_autoload_args(args[0]);
    if (!settings) {
        std::fprintf(stderr,
                     "s5tool: the argument is refused: it needs PORT 1..6, a non-negative SPEED, an ADDRESS 0..99 or\n"
                     "text, three unused fields, ATTEMPTS and an existing FOLDER: %s\n",
                     args[0].c_str());
        return 2;
    }
    set_langid(lang == "ru" ? lang_russian : lang_english);
    s5_change_language(langid());

    acquire::acquisition_state state;
    state.autoload_mode = true;
    const auto target = make_jobs_autoload_target(state);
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
    const bool merged = !run.succeeded() || history_after_save(state.archive_slot, run.file());
    if (state.archive_slot != acquire::no_archive_slot)
        s5_free_data(state.archive_slot);
    return run.succeeded() && merged ? 0 : 1;
}

const subcommand_registrar autoload_command({
    "autoload",
    "unattended download of one archive into a folder, with attempts (as tavlar /al:)",
    "autoload \"PORT,SPEED,ADDRESS,x,x,x,ATTEMPTS,FOLDER\" [--lang en|ru]\n"
    "  PORT 1..6 (COM1..COM6); SPEED in bit/s; ADDRESS 0..99 for the RS-485 network,\n"
    "  anything else for a direct line; ATTEMPTS 1..99; FOLDER an existing folder.\n"
    "  The archive is saved as FOLDER/DD_MM_YY__H.ss5 (local date and hour).\n"
    "  Exit status: 0 saved, 1 every attempt failed or the save failed, 2 argument refused.",
    run_autoload,
});

} // namespace
} // namespace s5tool
