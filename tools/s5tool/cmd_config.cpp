// s5tool config: the archive configuration of a meter, read or written
// (a write erases every archive in the meter first).
#include "arc_config.h"
#include "config_fit.h"
#include "meter_cli.h"

#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace s5tool {
namespace {

using tavlar::acquire::tarcdescr_i;

// Turns the flag byte of one archive into its unit text. The bit test is left to tarcdescr_i, so
// this output and the descriptor agree on what counts as tons.
const char* units_text(uint8_t flags) { return tarcdescr_i::is_tons(flags) ? "t" : "m3"; }

// Prints the descriptor it is given and asks the meter nothing. A read passes the session's
// configuration, and a successful write passes the descriptor it has just sent. mem_size is in
// bytes, so 131072 prints as 128 KB.
void print_config(const tarcdescr_i& d) {
    std::printf("memory: %d KB\n", d.mem_size / 1024);
    std::printf("day archive: %u months from address %u, %s\n", unsigned(d.day_depth), unsigned(d.day_start),
                units_text(d.day_flags));
    std::printf("hour archive: %u days from address %u, %s\n", unsigned(d.hour_depth), unsigned(d.hour_start),
                units_text(d.hour_flags));
    std::printf("minute archive: %u hours from address %u, %s\n", unsigned(d.min_depth), unsigned(d.min_start),
                units_text(d.min_flags));
    std::printf("memory taken: %d %% (%s)\n", d.gauge_percent(), d.fits() ? "fits" : "does not fit");
}

// --units U or U,U,U (day, hour, minute), each m3 or t; the tons flags.
std::array<bool, 3> units_of(const std::string& text) {
    // Empty text gives no items at all and is refused by the count check below, as are two or four
    // items.
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    if (items.size() == 1)
        items.assign(3, items.front());
    if (items.size() != 3)
        throw tavlar::acquire::link_value_error("takes m3 or t, or three of them (day,hour,minute)");
    // The order is day, hour, minute, the same order in which run_write hands the flags to
    // set_units. For example, "m3,t,m3" gives {false, true, false}.
    std::array<bool, 3> tons{};
    for (size_t i = 0; i < 3; ++i) {
        if (items[i] != "m3" && items[i] != "t")
            throw tavlar::acquire::link_value_error("takes m3 or t, or three of them (day,hour,minute)");
        tons[i] = items[i] == "t";
    }
    return tons;
}

// The defaults double as "not given" marks, so run_write can tell an omitted option from one that
// was typed.
struct config_args {
    std::string action;
    // -1 lies outside the range 0..10000 that define accepts, so a depth of 0 remains a real
    // request and only a missing option is negative.
    int day = -1, hour = -1, minute = -1;
    std::string units = "m3";
    // 0 is not among the sizes define accepts, so it can only mean that the option was left out.
    int memory_kb = 0;
    bool yes = false, quiet = false;
    link_cli link;
};

// The parser checks each value by itself. Which options a write needs is checked in run_write,
// because a read needs none of them.
void define(CLI::App& app, config_args& a) {
    app.add_option("action", a.action, "read, or write (erases every archive in the meter first)")
        ->required()
        ->check(CLI::IsMember({"read", "write"}));
    // The upper limit of 10000 on the three depths also keeps them within the uint16_t that
    // run_write casts them to.
    app.add_option("--day-months", a.day, "write: depth of the day archive in months")->check(CLI::Range(0, 10000));
    app.add_option("--hour-days", a.hour, "write: depth of the hour archive in days")->check(CLI::Range(0, 10000));
    app.add_option("--minute-hours", a.minute, "write: depth of the minute archive in hours")
        ->check(CLI::Range(0, 10000));
    // The check calls units_of only for the exception it throws on bad text and drops the result.
    // run_write parses the same text again to get the flags.
    app.add_option("--units", a.units, "write: m3 or t, or three of them (day,hour,minute) (default m3)")
        ->check(strict([](const std::string& v) { units_of(v); }, "U[,U,U]"));
    app.add_option("--memory-kb", a.memory_kb, "write: confirms the meter's memory size (read from the meter)")
        ->check(CLI::IsMember({32, 64, 96, 128}));
    app.add_flag("--yes", a.yes, "write: confirm the erase");
    app.add_flag("--quiet", a.quiet, "write: no erase progress");
    add_link_options(app, a.link, "57600", with_address | with_trace);
}

// Checks the arguments, reads the meter's configuration, changes a copy of it, has the result
// checked and only then starts the write. Each step returns or throws on failure, so the erase is
// not reached with a missing depth, without --yes or with a refused configuration.
int run_write(config_args& a, tavlar::acquire::acquisition_session& session) {
    // The first missing option in the order day, hour, minute is the one named in the error.
    for (const auto& [value, name] : {std::pair{a.day, "--day-months"}, std::pair{a.hour, "--hour-days"},
                                      std::pair{a.minute, "--minute-hours"}})
        if (value < 0)
            throw usage_error(std::string(name) + " is required");
    if (!a.yes)
        throw usage_error("a configuration write erases every archive in the meter; add --yes to go ahead");
    a.link.apply();
    // The new configuration is built on the meter's own: its memory size is never taken on trust.
    if (const int status = drive(session, "config", session.start_config_read(), a.link, {}, false); status != 0)
        return status;
    tarcdescr_i d = session.config();
    // Held apart from d, so the check below compares the size the meter reported with the
    // configuration that was built.
    const std::int32_t meter_memory = d.mem_size;
    d.day_depth = uint16_t(a.day);
    d.hour_depth = uint16_t(a.hour);
    d.min_depth = uint16_t(a.minute);
    d.apply_address_rule();
    const auto tons = units_of(a.units);
    d.set_units(tons[0], tons[1], tons[2]);
    // An omitted --memory-kb becomes an empty optional, so the check receives no stated size
    // instead of a size of 0.
    const std::optional<int> stated_kb = a.memory_kb != 0 ? std::optional<int>(a.memory_kb) : std::nullopt;
    if (const std::string problem = tavlar::acquire::config_write_problem(meter_memory, stated_kb, d); !problem.empty()) {
        std::fprintf(stderr, "s5tool config write: %s\n", problem.c_str());
        return 1;
    }
    // On a terminal the progress line is redrawn in place with a carriage return. In a file or
    // pipe each percentage gets a line of its own.
    const bool tty = isatty(STDERR_FILENO);
    int shown = -1;
    const int status = drive(session, "config", session.start_config_write(d.write_block()), a.link,
                             [&](const tavlar::acquire::job_report& r) {
                                 // Reports from stages other than the erase are dropped, and so
                                 // are repeats of a percentage already shown. Since shown starts
                                 // at -1, a first report of 0 % is printed.
                                 if (a.quiet || r.stage != int(tavlar::acquire::config_write_stage::erasing) ||
                                     r.percent == shown)
                                     return;
                                 std::fprintf(stderr, tty ? "\rerasing: %3d%%" : "erasing: %d%%\n", r.percent);
                                 shown = r.percent;
                             });
    // Ends the redrawn line before anything else is written, also when the write failed. If shown
    // is still -1 no progress was printed and no newline is needed.
    if (tty && shown >= 0 && !a.quiet)
        std::fputc('\n', stderr);
    if (status == 0)
        print_config(d);
    return status;
}

int run(config_args& a) {
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    // define admits only "read" and "write", so whatever gets past this test is a read. run_write
    // applies the link options itself, after its argument checks.
    if (a.action == "write")
        return run_write(a, session);
    a.link.apply();
    const int status = drive(session, "config", session.start_config_read(), a.link);
    if (status == 0)
        print_config(session.config());
    return status;
}

// A namespace-scope constant, initialised as the program starts. It is what connects define and
// run to the command name, since nothing else in the file refers to them.
const subcommand_registrar config_command(cli_subcommand<config_args>(
    "config", "read or write the archive configuration of a meter", define, run,
    "A write erases every archive in the meter, then stores the new depths (day archive\n"
    "in months, hour archive in days, minute archive in hours) and units; it needs\n"
    "--day-months, --hour-days, --minute-hours and --yes. The meter's configuration is\n"
    "read first: --memory-kb may only confirm its memory size; a configuration that does\n"
    "not fit, or a size that disagrees, is refused before the erase. Ctrl-C during the\n"
    "erase stops it and says what to do: the archives are then (partly) erased and the\n"
    "configuration must be written again. Without --address the requests go inside the\n"
    "direct line's frame exchange.\n"
    "Exit status 0 when the meter accepted the command."));

} // namespace
} // namespace s5tool
