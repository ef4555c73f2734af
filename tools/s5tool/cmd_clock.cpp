// s5tool clock set: writes the computer's date and time into a meter.
#include "meter_cli.h"

namespace s5tool {
namespace {

struct clock_args {
    std::string action;
    link_cli link;
};

// "set" is the only action the parser lets through, so run does not look at the action again.
void define(CLI::App& app, clock_args& a) {
    app.add_option("action", a.action, "set: write the computer's date and time")
        ->required()
        ->check(CLI::IsMember({"set"}));
    add_link_options(app, a.link, "57600", with_address);
}

// The link settings are applied before the session gets its target, and the target is set before
// the write starts. The status from drive is the exit status, so a failed write shows to the
// caller.
int run(clock_args& a) {
    a.link.apply();
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    return drive(session, "clock", session.start_clock_write(), a.link);
}

const subcommand_registrar clock_command(cli_subcommand<clock_args>(
    "clock", "set a meter's clock to the computer's date and time", define, run,
    "Without --address the requests go inside the direct line's frame exchange.\n"
    "Exit status 0 when the meter accepted the time."));

} // namespace
} // namespace s5tool
