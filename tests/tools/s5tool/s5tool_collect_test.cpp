// s5tool collect against a simulated RS-485 line: the run with a silent meter
// (lines, summary, JSON, exit status), kept files that never replace a file of
// another kind, a broker that cannot be reached, the device directory as the
// list of meters, usage errors, and "history meters --stale".
#include "acquire/pribdb.h"
#include "base/settings_store.h"
#include "config_dir.h"
#include "history_store.h"
#include "mqtt_broker.h"
#include "run_program.h"
#include "sim_process.h"
#include "surel_files/archive_file_check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using surel::test::program_result;

// Gives a test one simulated line, a private configuration and a temporary folder. The simulator
// is a member, so it is already running when the constructor body asks for its terminal path. The
// destructor body removes the folder while the members still exist; they then go in reverse order,
// the simulator before the configuration that points to it. A history store opened by a test after
// the fixture is closed before the folder is removed.
struct collect_fixture {
    explicit collect_fixture(std::vector<std::string> sim_args) : sim(std::move(sim_args)) {
        // The collect runs that use this fixture name no port, so this mapping is what leads them
        // to the simulator.
        config.map_port(1, sim.pty_path());
        // mkdtemp writes the unique name into this buffer, so it must be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/s5tool_collectXXXXXX";
        dir = mkdtemp(pattern);
        db = (dir / "history.sqlite").string();
    }
    ~collect_fixture() { fs::remove_all(dir); }
    program_result run(std::vector<std::string> args) {
        // The command name goes in front of the options. The vector is a copy, so the caller's
        // list is not changed.
        args.insert(args.begin(), "collect");
        return surel::test::run_program(S5TOOL_PATH, args, dir);
    }
    program_result tool(const std::vector<std::string>& args) { return surel::test::run_program(S5TOOL_PATH, args, dir); }
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim;
    fs::path dir;
    std::string db;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The kept file names of this hour and the next (the hour may turn during a run).
std::vector<std::string> kept_names() {
    std::vector<std::string> out;
    for (std::time_t t : {std::time(nullptr), std::time(nullptr) + 3600}) {
        // Names are in local time with an hour that is not padded: 5 March 2024 at nine gives
        // "05_03_24__9.ss5". Adding 3600 seconds before the conversion lets the day, month and
        // year turn correctly at midnight.
        std::tm local{};
        localtime_r(&t, &local);
        char name[48];
        std::snprintf(name, sizeof name, "%02d_%02d_%02d__%d.ss5", local.tm_mday, local.tm_mon + 1,
                      (local.tm_year + 1900) % 100, local.tm_hour);
        out.push_back(name);
    }
    return out;
}

// Two runs share one history and one folder of kept files. The first has address 7 silent; the
// second reads 3 and 12 again, with the kept names of meter 10003 blocked. Both exit with 1, since
// one failed meter is enough for that even when the others were merged.
TEST(S5toolCollect, SilentMeterFailsAloneWithLinesSummaryJsonAndKeptFiles) {
    collect_fixture f({"--mode", "network", "--addresses", "3,7,12", "--fault-address", "7", "--silent"});
    const fs::path kept = f.dir / "kept";
    program_result r = f.run({"--addresses", "3,7,12", "--db", f.db, "--keep-files", kept.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("address 3: serial 10003, 1024 frames, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("address 7: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAILED after 1 attempt(s): No communication with the device"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 of 3 meters read and merged; failed addresses: 7"), std::string::npos) << r.out;
    for (const char* serial : {"10003", "10012"}) {
        // Kept files lie in a folder named by the serial number. The empty braces are the end
        // iterator of the directory.
        const auto files = std::vector<fs::directory_entry>(fs::directory_iterator(kept / serial), {});
        // This has to stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(files.size(), 1u) << serial;
        EXPECT_TRUE(surel::files::is_archive_file(files[0].path().string())) << files[0].path();
    }
    {
        // The store lives in its own block so that it is closed before the next run opens the same
        // database.
        tavlar::history::history_store store(f.db);
        const auto meters = store.meters();
        ASSERT_EQ(meters.size(), 2u);
        EXPECT_EQ(meters[0].serial, 10003);
        EXPECT_EQ(meters[1].serial, 10012);
    }

    // A file of another kind under a kept name is never replaced: that meter fails, the others go on.
    for (const std::string& name : kept_names()) std::ofstream(kept / "10003" / name) << "not an archive";
    // Both possible names for meter 10003 now hold foreign text, so the run meets one of them
    // whichever hour it uses. Meter 10012 normally meets its own archive from the first run, and
    // that does not make it fail.
    r = f.run({"--addresses", "3,12", "--db", f.db, "--keep-files", kept.string(), "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    // The list holds line addresses, not serial numbers: 3 stands for meter 10003.
    EXPECT_EQ(doc["failed"], nlohmann::json::array({3}));
    ASSERT_EQ(doc["meters"].size(), 2u);
    const auto& m3 = doc["meters"][0];
    EXPECT_EQ(m3["serial"], 10003);
    EXPECT_EQ(m3["ok"], false);
    EXPECT_NE(m3["error"].get<std::string>().find("is not an archive file"), std::string::npos) << m3;
    EXPECT_EQ(m3["new"], 0) << "read again: nothing new";
    const auto& m12 = doc["meters"][1];
    EXPECT_EQ(m12["ok"], true);
    EXPECT_EQ(m12["frames"], 1024);
    EXPECT_TRUE(m12.contains("file"));
    EXPECT_EQ(doc["history"], f.db);
    // Both names are checked, since the test can't tell which of them the run tried to use.
    for (const std::string& name : kept_names()) {
        std::ifstream in(kept / "10003" / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not an archive");
    }
    // The progress lines went to standard error; standard output is the document alone.
    EXPECT_NE(r.err.find("address 12: serial 10012"), std::string::npos) << r.err;
}

// The broker is an extra output: without it the run ends with 1, but both meters are still read
// and stored.
TEST(S5toolCollect, UnreachableBrokerIsToldOnceAndTheHistoryIsWritten) {
    collect_fixture f({"--mode", "network", "--addresses", "3,12"});
    // The port is expected to have no listener, so the connection fails on this machine without
    // using a network.
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(surel::test::free_loopback_port()) + "/plant";
    program_result r = f.run({"--addresses", "3,12", "--db", f.db, "--mqtt", url, "--ha-discovery"});
    EXPECT_EQ(r.status, 1) << r.out;
    // There are two meters but one message, so the failure is not repeated for each meter.
    EXPECT_EQ(count_of(r.err, "cannot be reached"), 1u) << r.err;
    EXPECT_NE(r.out.find("2 of 2 meters read and merged"), std::string::npos) << r.out;
    tavlar::history::history_store store(f.db);
    EXPECT_EQ(store.meters().size(), 2u);

    // The skip comes after the checks that need no broker, so those run on machines without
    // mosquitto as well.
    if (surel::test::mqtt_broker::program().empty()) GTEST_SKIP() << "mosquitto is not installed";
    // With the broker there, a run publishes the statuses and no reading stored before.
    surel::test::mqtt_broker broker;
    // The subscriber is there before the run and takes all topics, so an unwanted reading would
    // show up in the set below.
    surel::test::mqtt_subscriber subscriber(broker.port(), "#");
    r = f.run({"--addresses", "3,12", "--db", f.db, "--mqtt", broker.url("plant")});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> topics;
    // The set drops repeats: it proves which topics were used, not how many messages each one
    // carried.
    for (const auto& m : subscriber.settle(2)) topics.insert(m.topic);
    EXPECT_EQ(topics, (std::set<std::string>{"plant/10003/status", "plant/10012/status"}));
}

TEST(S5toolCollect, DirectoryGivesTheMetersAndNamesASilentOne) {
    collect_fixture f({"--mode", "network", "--addresses", "3,12", "--fault-address", "12", "--silent"});
    using namespace tavlar::directory;
    ASSERT_TRUE(tavlar::settings::reg_key::open(tavlar::settings::hive::local_machine,
                                                std::string(tavlar::settings::settings_key), true));
    // The entries give the serial number, the name and the line address 3 or 12. The third, at
    // address 5, differs by its modem flag and number. If collect did not leave it out, the
    // document would have three meters.
    ASSERT_TRUE(save_device({10003, "boiler house", true, 3, false, "-"}));
    ASSERT_TRUE(save_device({10012, "pump station", true, 12, false, "-"}));
    ASSERT_TRUE(save_device({555, "through a modem", true, 5, true, "123"}));
    program_result r = f.run({"--directory", "--db", f.db, "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["meters"].size(), 2u) << "the meter behind a modem is not on this line";
    EXPECT_EQ(doc["meters"][0]["ok"], true);
    EXPECT_EQ(doc["meters"][1]["address"], 12);
    // The silent meter cannot give its serial number over the line, so 10012 has to come from the
    // saved entry.
    EXPECT_EQ(doc["meters"][1]["serial"], 10012) << "named by the directory";
    EXPECT_EQ(doc["failed"], nlohmann::json::array({12}));
}

// No simulator is started and no port is mapped here, so each case has to be refused from its
// arguments and the configuration alone.
TEST(S5toolCollect, UsageErrorsExitWithTwoBeforeTheLineIsUsed) {
    surel::test::scoped_config_dir config;
    char pattern[] = "/tmp/s5tool_collectXXXXXX";
    const fs::path dir = mkdtemp(pattern);
    // The address lists fail for being empty, having an empty or non-numeric item, lying out of
    // range (0 and 100) or naming a meter twice. Other cases pair a good address with one bad
    // option, or give both sources of meters at once.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--addresses", ""},
        {"--addresses", "3,,7"},
        {"--addresses", "3,x"},
        {"--addresses", "0"},
        {"--addresses", "100"},
        {"--addresses", "3,3"},
        {"--addresses", "3", "--attempts", "2x"},
        {"--addresses", "3", "--attempts", "0"},
        {"--addresses", "3", "--port", "COM3x"},
        {"--addresses", "3", "--port", "COM7"},
        {"--addresses", "3", "--speed", "57601"},
        {"--addresses", "3", "--timeout", "nan"},
        {"--addresses", "3", "--timeout", "-1"},
        {"--addresses", "3", "--ha-discovery"},
        {"--addresses", "3", "--mqtt", "mqtt://127.0.0.1/a/#"},
        {"--addresses", "3", "--directory"},
        {"--addresses", "3", "--lang", "de"},
        {"--addresses", "3", "stray"},
        {"--directory"}, // an empty device directory
    };
    for (const auto& args : cases) {
        std::vector<std::string> all{"collect"};
        all.insert(all.end(), args.begin(), args.end());
        const program_result r = surel::test::run_program(S5TOOL_PATH, all, dir);
        // The joined arguments tell the cases apart in a failure message.
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_NE(r.err.find("Usage: s5tool collect --addresses LIST|--directory"), std::string::npos) << shown;
    }
    const program_result help = surel::test::run_program(S5TOOL_PATH, {"help", "collect"}, dir);
    // The expected text contains the line break, so rewrapping this help paragraph breaks the
    // check.
    EXPECT_NE(help.out.find("Commutator paths and the\narchive carrier stay single-meter commands"), std::string::npos);
    // No fixture owns this folder. The checks above do not end the test early, so this line is
    // reached after failures too.
    fs::remove_all(dir);
}

TEST(S5toolHistory, StaleListsMetersWhoseLastReadIsOlder) {
    collect_fixture f({"--mode", "network", "--addresses", "3,12"});
    ASSERT_EQ(f.run({"--addresses", "3,12", "--db", f.db}).status, 0);
    {
        tavlar::history::history_store store(f.db);
        // Only meter 10003 is moved back in time. Meter 10012 keeps the time of the run just made,
        // and the exact comparison below proves that it is not listed.
        store.db().execute("UPDATE downloads SET imported_at = '2020-01-01T00:00:00Z' WHERE serial = 10003");
    }
    program_result r = f.tool({"history", "meters", "--db", f.db, "--stale", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "meter 10003    last read 2020-01-01T00:00:00Z\n");
    r = f.tool({"history", "meters", "--db", f.db, "--stale", "3x"});
    EXPECT_EQ(r.status, 2);
}

} // namespace
