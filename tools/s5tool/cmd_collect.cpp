// s5tool collect: every meter of one RS-485 line in one unattended run, each
// archive merged into the history, optionally published to an MQTT broker.
// Exit status: 0 every meter read and merged (and published), 1 anything
// failed, 2 a usage error.
#include "archive_file.h"
#include "collect.h"
#include "collect_output.h"
#include "history_settings.h"
#include "mqtt_publisher.h"
#include "pribdb.h"
#include "meter_cli.h"
#include "speed_table.h"
#include "subcommand.h"
#include "surelcom.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace s5tool {
namespace {

using namespace tavlar;

// An empty string means that the option was not given; run_collect tests for that instead of
// asking the parser.
struct collect_options {
    link_cli link;
    std::string addresses, db, mqtt, keep;
    int attempts = 1;
    bool directory = false, ha_discovery = false, json = false;
};

void define(CLI::App& app, collect_options& o) {
    // Set before any option is added, because option defaults apply only to options created
    // afterwards. It makes the help show the initial field values, such as 1 for --attempts.
    app.option_defaults()->always_capture_default();
    add_link_options(app, o.link, "57600", with_retries);
    auto* addresses = app.add_option("--addresses", o.addresses, "network addresses 1..99, comma-separated");
    auto* directory = app.add_flag("--directory", o.directory,
                                    "the meters of the device directory that have an RS-485 address and no modem");
    // The parser refuses both sources together; that neither was given is checked in run_collect.
    addresses->excludes(directory);
    app.add_option("--attempts", o.attempts, "reads of a meter before it counts as failed")->check(CLI::Range(1, 99));
    app.add_option("--db", o.db, "history store: an SQLite file or a postgresql:// URI (default: the settings')");
    auto* mqtt = app.add_option("--mqtt", o.mqtt, "publish what is new to mqtt://HOST[:PORT]/PREFIX");
    app.add_flag("--ha-discovery", o.ha_discovery, "also a retained discovery message per meter for dashboards")
        ->needs(mqtt);
    app.add_option("--keep-files", o.keep, "keep each archive as FOLDER/<serial>/DD_MM_YY__H.ss5");
    app.add_flag("--json", o.json, "print the run as one JSON document (progress goes to standard error)");
}

// Splits the list at commas and refuses the whole list on the first bad item, so no part of it is
// ever used. "1,12" gives item "1" from position 0, then "12" from position 2.
std::vector<fleet::fleet_meter> addresses_of(const std::string& list) {
    std::vector<fleet::fleet_meter> out;
    std::set<int> seen;
    std::size_t at = 0;
    // The "<=" is deliberate: after a trailing comma, as in "1,", the position equals the length,
    // and one more pass finds an empty item and refuses it. After a normal last item the position
    // is one past the length and the loop ends.
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        int n = 0;
        // At most two characters, all digits, so stoi below can neither throw nor overflow. The
        // range test after it still has to reject "0" and "00".
        bool ok = !item.empty() && item.size() <= 2;
        for (char c : item) ok = ok && c >= '0' && c <= '9';
        if (ok) n = std::stoi(item);
        if (!ok || n < 1 || n > 99)
            throw usage_error("--addresses takes network addresses 1..99, comma-separated; \"" + item + "\" is not one");
        // The set holds numbers, not text, so "7,07" is refused as a repeat.
        if (!seen.insert(n).second) throw usage_error("--addresses names " + item + " twice");
        out.push_back({std::uint8_t(n), std::nullopt});
        at = comma + 1;
    }
    return out;
}

// The meters of the device directory on this line: a network address and no modem.
std::vector<fleet::fleet_meter> directory_meters() {
    std::vector<fleet::fleet_meter> out;
    // Address to serial number of the meter first seen there, kept so that a clash can name both
    // meters.
    std::map<int, std::int32_t> by_address;
    for (const directory::device_row& d : directory::list_devices(directory::list_filter::network)) {
        // Rows outside 1..99 or with a phone number are skipped without a message; they belong to
        // another kind of connection.
        if (d.netnum < 1 || d.netnum > 99 || d.phone != directory::no_phone) continue;
        // When the address is already taken, emplace changes nothing and returns the existing
        // entry, so it->second is the earlier meter's serial number. Two meters at one address
        // would answer the same request, so the run is refused.
        if (const auto [it, fresh] = by_address.emplace(d.netnum, d.serial); !fresh)
            throw usage_error("the device directory gives address " + std::to_string(d.netnum) + " to meters " +
                              std::to_string(it->second) + " and " + std::to_string(d.serial));
        // The serial number goes along with the address here; addresses_of has none to give and
        // leaves it empty.
        out.push_back({std::uint8_t(d.netnum), d.serial});
    }
    if (out.empty())
        throw usage_error("the device directory lists no meter with an RS-485 address 1..99 on a line without a modem");
    return out;
}

// Runs in stages: check the arguments, open the store, set up the link, connect the publisher,
// read the meters, then report. Whatever can be refused as a usage error comes before the line is
// touched.
int run_collect(collect_options& o) {
    if (o.addresses.empty() && !o.directory) throw usage_error("give the meters: --addresses LIST or --directory");
    std::optional<fleet::mqtt_target> broker;
    if (!o.mqtt.empty()) {
        try {
            broker = fleet::parse_mqtt_url(o.mqtt);
        } catch (const std::invalid_argument& e) {
            // Rethrown as a usage error so that a malformed URL is reported like any other bad
            // argument.
            throw usage_error(e.what());
        }
    }
    fleet::collect_plan plan;
    plan.meters = o.directory ? directory_meters() : addresses_of(o.addresses);
    plan.attempts = o.attempts;
    // The folder stays unset unless one was named.
    if (!o.keep.empty()) plan.keep_folder = o.keep;

    const std::string port_name = acquire::port_name(o.link.target.port_index);
    const std::uint8_t speed_index = o.link.target.speed_index;
    // The store first: a store that cannot be opened stops the run before the line is used.
    history::history_store store(history::history_location(o.db.empty() ? std::nullopt : std::optional(o.db)));

    o.link.apply();
    // With false, an OK/Cancel question from the library is answered with Cancel, so an unattended
    // run never waits for a person.
    install_message_printer(false);

    // With --json, standard output must hold nothing but the document, so progress moves to
    // standard error.
    std::FILE* progress = o.json ? stderr : stdout;
    std::fprintf(progress, "collect: %zu meter%s on %s at %s bit/s into %s\n", plan.meters.size(),
                 plan.meters.size() == 1 ? "" : "s", port_name.c_str(),
                 std::to_string(acquire::speed_bits(speed_index)).c_str(), store.db().location().c_str());
    // Flushed explicitly because output to a file or pipe is buffered and would otherwise appear
    // late.
    std::fflush(progress);

    std::unique_ptr<fleet::mqtt_publisher> publisher;
    bool broker_reported = false;
    // Called after the publisher is created and again after it finishes; the flag keeps one broker
    // failure from being printed twice.
    auto report_broker = [&] {
        if (!publisher || broker_reported || publisher->error().empty()) return;
        broker_reported = true;
        std::fprintf(stderr, "s5tool collect: %s; the readings are merged into the history all the same\n",
                     publisher->error().c_str());
    };
    if (broker) {
        // A broker error at this point is only reported. The run goes on, since the history does
        // not depend on the broker.
        publisher = std::make_unique<fleet::mqtt_publisher>(*broker, o.ha_discovery);
        report_broker();
    }

    const auto outcomes = fleet::collect(plan, fleet::network_reader(o.link.target, o.link.language()), store,
                                         [&](fleet::meter_outcome& m, const fleet::merged_meter* merged) {
                                             // This callback handles one meter's outcome: it is
                                             // published first, if there is a broker, and then
                                             // gets its progress line.
                                             if (publisher) publisher->publish_meter(m, merged);
                                             std::fprintf(progress, "%s\n", meter_line(m).c_str());
                                             std::fflush(progress);
                                         });
    std::optional<std::string> mqtt_error;
    if (publisher) {
        // This result, not the message printed by report_broker, decides whether the broker counts
        // as failed in the report and the exit status.
        mqtt_error = publisher->finish();
        report_broker();
    }
    // all_of is true for an empty list, but both meter sources refuse to return one.
    const bool all_ok = std::all_of(outcomes.begin(), outcomes.end(), [](const auto& m) { return m.ok; });
    if (o.json) {
        // Filled by position, so the order must match the members of collect_report. Without a
        // broker the URL is left out and the published count is 0.
        collect_report run{port_name, o.link.target.device, store.db().location(), acquire::speed_bits(speed_index),
                           broker ? std::optional(o.mqtt) : std::nullopt, mqtt_error,
                           publisher ? publisher->published() : 0};
        std::printf("%s\n", collect_json(run, outcomes).dump(2).c_str());
    } else {
        for (const std::string& l : summary_lines(outcomes)) std::printf("%s\n", l.c_str());
    }
    // One failed meter or a broker error is enough for status 1, even if all other archives were
    // merged.
    return all_ok && !mqtt_error ? 0 : 1;
}

const subcommand_registrar collect_command(cli_subcommand<collect_options>(
    "collect", "read every meter of one RS-485 line into the history (and publish over MQTT)", define, run_collect,
    "One meter after another on one line through the network download; each archive is merged into the\n"
    "history as it arrives and a meter that fails does not stop the others. Commutator paths and the\n"
    "archive carrier stay single-meter commands (s5tool download --carrier-entry, s5tool scan).\n"
    "MQTT: PREFIX/<serial>/<minute|hour|day> one message per new reading, PREFIX/<serial>/events,\n"
    "PREFIX/<serial>/status retained (PREFIX/address/<A>/status without a serial), QoS 1.\n"
    "Exit status: 0 every meter read and merged, 1 any meter or the broker failed, 2 a usage error.",
    "collect --addresses LIST|--directory [OPTIONS]"));

} // namespace
} // namespace s5tool
