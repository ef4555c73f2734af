// s5tool config: the archive configuration of a meter, read or written
// (a write erases every archive in the meter first).
#include "arc_config.h"
#include "config_fit.h"
#include "config_jobs.h"
#include "interrupt.h"
#include "meter_commands.h"
#include "subcommand.h"
#include "surelcom.h"

#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace s5tool {
namespace {

using tavlar::acquire::tarcdescr_i;

const char* units_text(uint8_t flags) { return tarcdescr_i::is_tons(flags) ? "t" : "m3"; }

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

// Reads the meter's configuration into d; the exit status.
int read_config(const tavlar::acquire::link_target& target, const link_options& link, tarcdescr_i& d,
                bool print_success = true) {
    auto job = tavlar::acquire::make_config_read(target, d);
    return drive(*job, link, {}, print_success);
}

int run_read(std::vector<std::string>& args) {
    link_options link;
    const auto target = take_target(args, link);
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    tarcdescr_i d;
    const int status = read_config(target, link, d);
    if (status == 0)
        print_config(d);
    return status;
}

int depth_option(std::vector<std::string>& args, const char* name) {
    std::string text;
    if (!take_option(args, name, text))
        throw usage_error(std::string("--") + name + " is required");
    try {
        size_t used = 0;
        const int n = std::stoi(text, &used);
        if (used == text.size() && n >= 0 && n <= 10000)
            return n;
    } catch (const std::exception&) {
    }
    throw usage_error(std::string("--") + name + " takes 0..10000");
}

// --units U or U,U,U (day, hour, minute), each m3 or t.
std::array<bool, 3> units_option(std::vector<std::string>& args) {
    std::string text = "m3";
    take_option(args, "units", text);
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    if (items.size() == 1)
        items.assign(3, items.front());
    std::array<bool, 3> tons{};
    if (items.size() != 3)
        throw usage_error("--units takes m3 or t, or three of them (day,hour,minute)");
    for (size_t i = 0; i < 3; ++i) {
        if (items[i] != "m3" && items[i] != "t")
            throw usage_error("--units takes m3 or t, or three of them (day,hour,minute)");
        tons[i] = items[i] == "t";
    }
    return tons;
}

int run_write(std::vector<std::string>& args) {
    const int day = depth_option(args, "day-months");
    const int hour = depth_option(args, "hour-days");
    const int minute = depth_option(args, "minute-hours");
    const auto tons = units_option(args);
    std::string memory_kb;
    const bool memory_given = take_option(args, "memory-kb", memory_kb);
    const bool yes = take_flag(args, "yes");
    const bool quiet = take_flag(args, "quiet");
    link_options link;
    const auto target = take_target(args, link);
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    if (!yes)
        throw usage_error("a configuration write erases every archive in the meter; add --yes to go ahead");

    if (memory_given && memory_kb != "32" && memory_kb != "64" && memory_kb != "96" && memory_kb != "128")
        throw usage_error("--memory-kb takes 32, 64, 96 or 128");
    // The new configuration is built on the meter's own: its memory size is never taken on trust.
    tarcdescr_i d;
    if (const int status = read_config(target, link, d, false); status != 0)
        return status;
    const std::int32_t meter_memory = d.mem_size;
    d.day_depth = uint16_t(day);
    d.hour_depth = uint16_t(hour);
    d.min_depth = uint16_t(minute);
    d.apply_address_rule();
    d.set_units(tons[0], tons[1], tons[2]);
    const std::optional<int> stated_kb = memory_given ? std::optional<int>(std::stoi(memory_kb)) : std::nullopt;
    if (const std::string problem = tavlar::acquire::config_write_problem(meter_memory, stated_kb, d); !problem.empty()) {
        std::fprintf(stderr, "s5tool config write: %s\n", problem.c_str());
        return 1;
    }
    auto job = tavlar::acquire::make_config_write(target, d.write_block());
    const bool tty = isatty(STDERR_FILENO);
    int shown = -1;
    watch_interrupts();
    const int status = drive(*job, link, [&](const tavlar::acquire::job_report& r) {
        if (interrupt_requested())
            job->cancel();
        if (quiet || r.stage != int(tavlar::acquire::config_write_stage::erasing) || r.percent == shown)
            return;
        std::fprintf(stderr, tty ? "\rerasing: %3d%%" : "erasing: %d%%\n", r.percent);
        shown = r.percent;
    });
    if (tty && shown >= 0 && !quiet)
        std::fputc('\n', stderr);
    if (status == 0)
        print_config(d);
    return status;
}

int run_config(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    if (args.empty())
        throw usage_error("give read or write");
    const std::string action = args.front();
    args.erase(args.begin());
    if (action == "read")
        return run_read(args);
    if (action == "write")
        return run_write(args);
    throw usage_error("give read or write");
}

const subcommand_registrar config_command({
    "config",
    "read or write the archive configuration of a meter",
    std::string("config read [line options] [--address N]\n"
                "config write --day-months D --hour-days H --minute-hours M [--units m3|t[,m3|t,m3|t]]\n"
                "             [--memory-kb 32|64|96|128] [line options] [--address N] [--quiet] --yes\n") +
        kLinkOptionsUsage + kAddressUsage +
        "  A write erases every archive in the meter, then stores the new depths (day\n"
        "  archive in months, hour archive in days, minute archive in hours) and units.\n"
        "  The meter's configuration is read first: --memory-kb may only confirm its\n"
        "  memory size; a configuration that does not fit, or a size that disagrees,\n"
        "  is refused before the erase. Ctrl-C during the erase stops it and says what\n"
        "  to do: the archives are then (partly) erased and the configuration must be\n"
        "  written again.\n"
        "Exit status 0 when the meter accepted the command.",
    run_config,
});

} // namespace
} // namespace s5tool
