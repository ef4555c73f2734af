// s5tool clock set: writes the computer's date and time into a meter.
#include "config_jobs.h"
#include "meter_commands.h"
#include "subcommand.h"

namespace s5tool {
namespace {

int run_clock(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    if (args.empty() || args.front() != "set")
        throw usage_error("give set");
    args.erase(args.begin());
    link_options link;
    const auto target = take_target(args, link);
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    auto job = tavlar::acquire::make_clock_write(target);
    return drive(*job, link);
}

const subcommand_registrar clock_command({
    "clock",
    "set a meter's clock to the computer's date and time",
    std::string("clock set [line options] [--address N]\n") + kLinkOptionsUsage + kAddressUsage +
        "Exit status 0 when the meter accepted the time.",
    run_clock,
});

} // namespace
} // namespace s5tool
