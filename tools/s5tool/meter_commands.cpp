/*
 * Builds the link target of a command from its arguments, then runs a job to its end. take_target
 * reads the port, speed and optional network address, and applies the link settings, so it belongs
 * before drive. drive polls the job on the calling thread and turns its last report into printed
 * text and an exit status.
 */
#include "meter_commands.h"

#include "core_texts.h"
#include "subcommand.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace s5tool {

tavlar::acquire::link_target take_target(std::vector<std::string>& args, link_options& link) {
    std::string address;
    const bool network = take_option(args, "address", address);
    link = link_options::take(args);
    tavlar::acquire::link_target t;
    t.port_index = link.port_index;
    t.speed_index = link.speed_index;
    if (network) {
        int n = -1;
        try {
            size_t used = 0;
            n = std::stoi(address, &used);
            // stoi stops quietly at trailing text: "12x" gives 12 with used at 2 of 3 characters,
            // so it is refused here.
            if (used != address.size())
                n = -1;
        } catch (const std::exception&) {
            n = -1;
        }
        // Text that is no number or overflows int arrives as -1 and fails the same test as 100.
        if (n < 0 || n > 99)
            throw usage_error("--address takes 0..99");
        t.network = true;
        t.net_address = uint8_t(n);
    }
    link.apply();
    return t;
}

int drive(tavlar::acquire::job& job, const link_options& link,
          const std::function<void(const tavlar::acquire::job_report&)>& on_progress, bool print_success) {
    job.start();
    tavlar::acquire::job_report r = job.poll();
    while (r.phase == tavlar::acquire::job_phase::running) {
        // Only running reports get here: a job already over at the first poll never calls
        // on_progress.
        if (on_progress)
            on_progress(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r = job.poll();
    }
    const bool succeeded = r.phase == tavlar::acquire::job_phase::succeeded;
    // A failure's message ignores print_success; without a message only the exit status tells the
    // outcome.
    if (r.message && (print_success || !succeeded)) {
        const tavlar::builtin_texts texts(link.language == 0 ? tavlar::language::russian : tavlar::language::english);
        std::string text = r.message->first_box(texts);
        if (r.message->follow_up && r.message->follow_up_separate)
            text += "\n" + texts.text(*r.message->follow_up);
        for (char& c : text)
            if (c == '\r')
                c = ' ';
        std::fprintf(r.phase == tavlar::acquire::job_phase::succeeded ? stdout : stderr, "%s\n", text.c_str());
    }
    return r.phase == tavlar::acquire::job_phase::succeeded ? 0 : 1;
}

} // namespace s5tool
