// s5tool curvals: the meter's current values and serial number.
#include "meter_cli.h"

#include <cstdio>

namespace s5tool {
namespace {

struct curvals_args {
    link_cli link;
};

// with_trace is the only extra, so this command offers no --address, --retries or --carrier-entry.
void define(CLI::App& app, curvals_args& a) { add_link_options(app, a.link, "57600", with_trace); }

int run(curvals_args& a) {
    // The language and the trace file reach the library before start_current_values runs, so the
    // trace is in place for the whole exchange.
    a.link.apply();
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    // The start call is evaluated before drive is entered. On a nonzero status the reading is not
    // looked at.
    if (const int status = drive(session, "curvals", session.start_current_values(), a.link); status != 0)
        return status;
    const tavlar::acquire::current_reading& r = session.reading();
    const current_values& v = r.values;
    std::printf("status: %u\ncounter 1: %u\ncounter 2: %u\ncounter 3: %u\nscale: %u\n"
                "tenths value: %.1f\nmedium: %u\n",
                v.status, unsigned(v.counter1), unsigned(v.counter2), unsigned(v.counter3), v.scale, double(v.tenths),
                v.medium);
    // The validity flag is tested before the sign, because a number whose check sum failed means
    // nothing whatever its value. All three cases end with exit status 0.
    if (!r.serial_valid)
        std::printf("serial number: %s\n", a.link.text("ошибка контрольной суммы", "checksum error"));
    else if (r.serial < 0)
        std::printf("serial number: %s\n", a.link.text("не передан", "not sent"));
    else
        std::printf("serial number: %d\n", r.serial);
    return 0;
}

const subcommand_registrar curvals_command(cli_subcommand<curvals_args>(
    "curvals", "read the current values and the serial number of a meter", define, run,
    "Exit status 0 when an intact message arrived."));

} // namespace
} // namespace s5tool
