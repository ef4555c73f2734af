// s5tool carrier: the archive carrier's list of stored archives, and its clear.
#include "base/strings.h"
#include "carrier_list.h"
#include "meter_cli.h"

#include <cstdio>

namespace s5tool {
namespace {

// The yes field matters only for clear; list ignores it.
struct carrier_args {
    std::string action;
    bool yes = false;
    link_cli link;
};

void define(CLI::App& app, carrier_args& a) {
    app.add_option("action", a.action, "list: the header line and one line per stored archive; clear: erase them all")
        ->required()
        ->check(CLI::IsMember({"list", "clear"}));
    app.add_flag("--yes", a.yes, "confirm the clear");
    add_link_options(app, a.link, "57600", with_trace);
}

// Both actions share one pattern: a start call on the session gives drive its work, and the status
// from drive becomes the exit status.
int run(carrier_args& a) {
    // Checked before the link settings are applied or a session exists, so an unconfirmed clear
    // sends nothing to the carrier.
    if (a.action == "clear" && !a.yes)
        throw usage_error("carrier clear erases every archive on the carrier; add --yes to confirm");
    a.link.apply();
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    if (a.action == "clear") {
        // The success text depends on status 0; any other status is returned without it.
        const int status = drive(session, "carrier", session.start_carrier_clear(), a.link);
        if (status == 0)
            std::printf("%s\n", a.link.text("Очистка выполнена успешно", "Erasing successfully finished"));
        return status;
    }
    // The status is held rather than returned at once, so a listing that breaks off prints its
    // entries and still exits non-zero.
    const int status = drive(session, "carrier", session.start_carrier_list(), a.link);
    // The viewer's lines; what was read before a failure is shown too.
    tavlar::set_langid(a.link.lang == "ru" ? tavlar::lang_russian : tavlar::lang_english);
    // A reference into the session, so the session must outlive the printing below.
    const tavlar::carrier_list& list = session.carrier();
    // The header can be absent, for instance after an early failure; the entries are printed
    // regardless.
    if (list.header)
        std::printf("%s\n", tavlar::carrier_header_line(*list.header).c_str());
    // Numbered as download --carrier-entry counts them (from 0).
    for (std::size_t i = 0; i < list.items.size(); ++i)
        std::printf("%zu: %s\n", i, tavlar::carrier_item_line(list.items[i]).c_str());
    return status;
}

const subcommand_registrar carrier_command(cli_subcommand<carrier_args>(
    "carrier", "list the archives stored on an archive carrier, or clear it", define, run,
    "Exit status 0 when the carrier answered every command."));

} // namespace
} // namespace s5tool
