// Collect of 10 meters of the largest image (4160 frames each) on one RS-485
// line paced by the simulator at 57600 bit/s: the whole run against the sum
// of the meters' line-time bounds, 10 x 4160 x (8 + 42) x 10 / 57600 s; the
// collector's own time per meter (decode, merge into a new SQLite store, and
// publish every added reading to a local mosquitto when it is installed); the
// resident memory after each meter. "--meters N" reads fewer meters,
// "--unpaced" leaves the line unpaced (own time and memory only).
#include "bench_clock.h"
#include "collect.h"
#include "meter_on_pty.h"
#include "mqtt_broker.h"
#include "mqtt_publisher.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Takes the second field of statm, the resident pages, times the page size: 2560 pages of 4096
// bytes give 10.0 MiB. If the file can't be read, both counts stay 0 and so does the result.
double rss_mib() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    int meters = 10;
    bool paced = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Unknown arguments are ignored, and so is a last "--meters" without a number. The number
        // is clamped to 1..99; text that atoi reads as 0 therefore gives one meter, which keeps
        // the divisions by the meter count and rss.front() below valid.
        if (a == "--unpaced") paced = false;
        else if (a == "--meters" && i + 1 < argc) meters = std::clamp(std::atoi(argv[++i]), 1, 99);
    }
    // Has to come before the simulator is started, since a child process inherits the priority of
    // its parent. Raising it needs a privilege; a refusal is only reported and the run goes on.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0) std::printf("(running at normal priority)\n");
    std::string addresses;
    // Three meters give "1,2,3". The collect plan below is filled with the same addresses, and the
    // two must agree or the plan would ask for meters the simulator does not play.
    for (int a = 1; a <= meters; ++a) addresses += (a > 1 ? "," : "") + std::to_string(a);
    std::vector<std::string> sim{"--mode", "network", "--addresses", addresses, "--memory-code", "4", "--service-area"};
    if (paced) sim.insert(sim.end(), {"--pace", "--line-speed", "57600"});
    surel::test::meter_on_pty line(sim, 2);

    // mkdtemp replaces the X's inside the string itself, so the path is taken from it only after
    // the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "surel-collect-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const std::filesystem::path dir = pattern;
    tavlar::history::history_store store((dir / "history.sqlite").string());

    // Declared before the publisher so that it is destroyed after it: the broker outlives its
    // client on every way out of main.
    std::unique_ptr<surel::test::mqtt_broker> broker;
    std::unique_ptr<tavlar::fleet::mqtt_publisher> publisher;
    if (!surel::test::mqtt_broker::program().empty()) {
        broker = std::make_unique<surel::test::mqtt_broker>();
        publisher = std::make_unique<tavlar::fleet::mqtt_publisher>(tavlar::fleet::parse_mqtt_url(broker->url("bench")), true);
    } else {
        std::printf("(mosquitto not installed: no publishing)\n");
    }

    tavlar::fleet::collect_plan plan;
    for (int a = 1; a <= meters; ++a) plan.meters.push_back({std::uint8_t(a), std::nullopt});
    tavlar::acquire::link_target target;
    target.speed_index = 7;
    std::vector<double> rss;
    const double rss_start = rss_mib();
    // The store, the simulator and the broker are already up here, so their start is not part of
    // the total.
    const auto start = bench::clock_type::now();
    // The callback publishes first and measures memory second, so each figure includes what
    // publishing that meter holds. The table below pairs rss[i] with outcomes[i], which relies on
    // one call per outcome, in the same order.
    const auto outcomes = tavlar::fleet::collect(plan, tavlar::fleet::network_reader(target, tavlar::language::english), store,
                                                 [&](tavlar::fleet::meter_outcome& m, const tavlar::fleet::merged_meter* merged) {
                                                     if (publisher) publisher->publish_meter(m, merged);
                                                     rss.push_back(rss_mib());
                                                 });
    const double total = bench::ms_since(start) / 1000.0;
    std::optional<std::string> mqtt_error;
    const auto finish_start = bench::clock_type::now();
    // Waits up to five minutes for the outstanding messages. It is timed apart from the total,
    // which was taken before it, so a slow broker does not spoil the comparison with the line
    // bound.
    if (publisher) mqtt_error = publisher->finish(std::chrono::minutes(5));
    const double finish_seconds = bench::ms_since(finish_start) / 1000.0;

    // Ten meters give 10 x 4160 x 50 x 10 / 57600 = 361.11 s, about 36.1 s for each.
    const double bound = meters * 4160.0 * (8 + 42) * 10 / 57600;
    double own_sum = 0, own_max = 0, line_sum = 0;
    std::int64_t readings = 0;
    std::printf("meter  frames  new readings  line s  own s  RSS MiB\n");
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto& m = outcomes[i];
        std::printf("%5d  %6d  %12lld  %6.2f  %5.3f  %7.1f%s\n", m.address, m.frames,
                    static_cast<long long>(m.readings_new), m.line_seconds, m.own_seconds, rss[i],
                    m.ok ? "" : ("  FAILED: " + m.error).c_str());
        own_sum += m.own_seconds;
        line_sum += m.line_seconds;
        own_max = std::max(own_max, m.own_seconds);
        readings += m.readings_new;
        // A failed meter ends the run just after its row is printed, so the summary below is
        // printed only for complete runs.
        if (!m.ok) return 1;
    }
    // A total of 370 s against 361.11 s prints +2.46%. Without pacing the bound means nothing and
    // is left out.
    if (paced)
        std::printf("total %.2f s against the line-time bound %.2f s (%+.2f%%)\n", total, bound,
                    (total / bound - 1) * 100);
    else
        std::printf("total %.2f s unpaced\n", total);
    std::printf("own time per meter (decode, merge%s; the merge runs while the next meter is read): mean %.3f s, "
                "max %.3f s\n",
                publisher ? ", publish" : "", own_sum / meters, own_max);
    // Shows the own time that did not overlap with reading: line times of 361 s in a run of 365 s
    // print 4.00 s (1.11%). Adding up the own times would overstate it, as merges run during the
    // next meter's reading.
    std::printf("the run beyond the meters' own line times: %.2f s (%.2f%%)\n", total - line_sum,
                (total / line_sum - 1) * 100);
    if (publisher)
        std::printf("published %lld messages (%lld readings), all acknowledged %.2f s after the last meter%s\n",
                    static_cast<long long>(publisher->published()), static_cast<long long>(readings), finish_seconds,
                    mqtt_error ? (": " + *mqtt_error).c_str() : "");
    std::printf("RSS: %.1f MiB before, %.1f MiB after meter 1, %.1f MiB after meter %d\n", rss_start, rss.front(),
                rss.back(), meters);
    // With the error code a failed removal does not throw, and the benchmark still ends with 0.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
