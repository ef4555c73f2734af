// The fleet reader end to end: three meters on a simulated RS-485 line, one
// of them silent, merged into a real store and published to a real broker;
// what the broker delivered is compared with what the store holds.
#include "collect.h"
#include "history_time.h"
#include "meter_on_pty.h"
#include "mqtt_broker.h"
#include "mqtt_publisher.h"
#include "reading_json.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace tavlar;
using namespace tavlar::fleet;
using surel::test::mqtt_message;

namespace {

// Owns a new directory for one test and deletes it with its contents at the end of the scope.
struct temp_dir {
    fs::path path;
    temp_dir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // path is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "surel-fleet-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~temp_dir() {
        // With an error code remove_all reports a failed deletion without throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs one collection over the simulated line and passes each outcome that collect reports to the
// publisher. The merged data travels as a pointer, and publish_meter accepts null for it.
std::vector<meter_outcome> run(history::history_store& store, mqtt_publisher& publisher, const collect_plan& plan) {
    acquire::link_target line;
    line.port_index = 0;
    line.speed_index = 7; // 57600 bit/s
    auto outcomes = collect(plan, network_reader(line, language::english), store, [&](meter_outcome& m, const merged_meter* merged) {
        publisher.publish_meter(m, merged);
    });
    return outcomes;
}

// Payloads by topic, in the order they came.
std::map<std::string, std::vector<nlohmann::json>> by_topic(const std::vector<mqtt_message>& messages) {
    // Topics are sorted by the map, while the payloads of one topic keep their order of arrival. A
    // payload that is not JSON throws and so fails the test.
    std::map<std::string, std::vector<nlohmann::json>> out;
    for (const mqtt_message& m : messages) out[m.topic].push_back(nlohmann::json::parse(m.payload));
    return out;
}

class FleetCollect : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. The publisher tests below do not use this
    // fixture and run without the broker program.
    void SetUp() override {
        if (surel::test::mqtt_broker::program().empty())
            GTEST_SKIP() << "mosquitto is not installed (Debian package mosquitto, in scripts/deps)";
    }
};

TEST_F(FleetCollect, SilentMeterFailsAloneAndPublishedReadingsEqualTheStore) {
    surel::test::meter_on_pty line({"--mode", "network", "--addresses", "3,7,12", "--fault-address", "7", "--silent"});
    surel::test::mqtt_broker broker;
    // Declared before the store, so that it is destroyed after it: the database is closed by the
    // time its directory is deleted.
    temp_dir dir;
    history::history_store store((dir.path / "h.sqlite").string());
    collect_plan plan;
    // No serial is given for the addresses here, so the silent meter keeps serial -1 and its
    // status is published under its address.
    plan.meters = {{3, std::nullopt}, {7, std::nullopt}, {12, std::nullopt}};
    // The silent meter uses up both attempts, while the others answer on the first; the short wait
    // keeps the test quick.
    plan.attempts = 2;
    plan.retry_wait = std::chrono::milliseconds(10);
    plan.keep_folder = (dir.path / "kept").string();

    // Lives outside the block, so the messages can be compared after the subscriber and the
    // publisher are gone.
    std::map<std::string, std::vector<nlohmann::json>> live;
    {
        // The subscriber must be there before the first message goes out: the broker gives a later
        // one only what was retained.
        surel::test::mqtt_subscriber subscriber(broker.port(), "#");
        mqtt_publisher publisher(parse_mqtt_url(broker.url("site/line1")), true);
        const auto outcomes = run(store, publisher, plan);
        EXPECT_EQ(publisher.finish(), std::nullopt);
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error;
        EXPECT_EQ(outcomes[0].serial, 10003);
        EXPECT_FALSE(outcomes[1].ok);
        EXPECT_FALSE(outcomes[1].read);
        EXPECT_EQ(outcomes[1].attempts, 2);
        EXPECT_EQ(outcomes[1].serial, -1);
        EXPECT_NE(outcomes[1].error.find("No communication"), std::string::npos) << outcomes[1].error;
        EXPECT_TRUE(outcomes[2].ok) << outcomes[2].error;
        EXPECT_EQ(outcomes[2].serial, 10012);
        for (const meter_outcome& m : {outcomes[0], outcomes[2]}) {
            EXPECT_EQ(m.attempts, 1);
            EXPECT_EQ(m.frames, 1024);
            EXPECT_GT(m.readings_new, 1000);
            EXPECT_TRUE(fs::exists(m.kept_file)) << m.kept_file;
            EXPECT_EQ(fs::path(m.kept_file).parent_path(), dir.path / "kept" / std::to_string(m.serial));
        }
        live = by_topic(subscriber.settle(std::size_t(publisher.published())));
    }

    // Every reading the store holds was published once, on its kind's topic, and nothing else.
    for (int serial : {10003, 10012}) {
        // Counts the readings over the three kinds, to be compared with the number the status
        // message claims as new.
        std::int64_t published = 0;
        for (archive_kind kind : {archive_kind::minute, archive_kind::hour, archive_kind::day}) {
            const std::string topic = "site/line1/" + std::to_string(serial) + "/" + history::kind_name(kind);
            // Each stored reading is written out as text and parsed again, so its numbers have the
            // same types and rounding as those in the received payloads.
            std::vector<nlohmann::json> expected;
            for (const auto& r : store.readings(serial, kind, 0, INT64_MAX / 2))
                expected.push_back(nlohmann::json::parse(history::reading_json(r).dump()));
            // A topic without messages yields an empty list here, which equals the expectation for
            // a kind with no stored readings.
            EXPECT_EQ(live[topic], expected) << topic;
            published += std::int64_t(live[topic].size());
            if (!expected.empty()) {
                EXPECT_EQ(expected.front().size(), 5u); // time, reading, flags, value, unit
            }
        }
        // The serial is part of the topic for a meter that was read: site/line1/10003/status.
        const auto& status = live["site/line1/" + std::to_string(serial) + "/status"];
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0]["ok"], true);
        EXPECT_EQ(status[0]["new"], published);
        EXPECT_EQ(live["site/line1/" + std::to_string(serial) + "/events"].size(),
                  store.events(serial, INT64_MAX / 2).size());
    }
    ASSERT_EQ(live["site/line1/address/7/status"].size(), 1u);
    EXPECT_EQ(live["site/line1/address/7/status"][0]["ok"], false);
    EXPECT_NE(live["site/line1/address/7/status"][0]["error"].get<std::string>().find("No communication"),
              std::string::npos);

    // A second run reads the same images: nothing is published again but the statuses.
    {
        // This subscriber arrives after the first run, so it starts with what the broker retained:
        // the statuses of 10003, 10012 and address 7.
        surel::test::mqtt_subscriber subscriber(broker.port(), "site/#");
        const auto retained = by_topic(subscriber.settle(3));
        EXPECT_EQ(retained.size(), 3u) << "the three statuses are retained";
        surel::test::mqtt_subscriber dashboard(broker.port(), "homeassistant/#");
        const auto discovery = by_topic(dashboard.settle(2));
        ASSERT_EQ(discovery.size(), 2u) << "one retained discovery message per meter read";
        const auto& config = discovery.at("homeassistant/sensor/surel_10003/config").at(0);
        EXPECT_EQ(config["state_topic"], "site/line1/10003/hour");
        EXPECT_EQ(config["device"]["serial_number"], "10003");
        mqtt_publisher publisher(parse_mqtt_url(broker.url("site/line1")), false);
        // Meter 12 is left out, and address 7 now has a known serial, so its status moves from the
        // address topic to site/line1/10007/status.
        plan.meters = {{3, std::nullopt}, {7, 10007}};
        plan.attempts = 1;
        const auto outcomes = run(store, publisher, plan);
        EXPECT_EQ(publisher.finish(), std::nullopt);
        // The store already holds this meter's readings from the first run, so none counts as new.
        EXPECT_EQ(outcomes[0].readings_new, 0);
        EXPECT_EQ(outcomes[1].serial, 10007) << "the directory's serial names a silent meter";
        // The list still begins with the three retained statuses, so they are added to the
        // expected count and then removed, which leaves the messages of this run.
        auto again = subscriber.settle(3 + std::size_t(publisher.published())); // the retained ones first
        // Must stop the test when messages are missing, because erasing three elements from a
        // shorter list is undefined.
        ASSERT_GE(again.size(), 3u);
        again.erase(again.begin(), again.begin() + 3);
        std::set<std::string> topics;
        for (const mqtt_message& m : again) topics.insert(m.topic);
        EXPECT_EQ(topics, (std::set<std::string>{"site/line1/10003/status", "site/line1/10007/status"}));
    }
}

TEST(MqttPublisher, UnreachableBrokerIsOneFailureAndNothingIsSent) {
    mqtt_target t;
    t.host = "127.0.0.1";
    t.port = surel::test::free_loopback_port();
    t.prefix = "p";
    // A failed connection does not throw from the constructor. The publisher keeps the error,
    // publish_meter then sends nothing, and finish returns the same text.
    mqtt_publisher publisher(t, true);
    const std::string error = publisher.error();
    EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
    meter_outcome m;
    m.address = 4;
    publisher.publish_meter(m, nullptr);
    EXPECT_EQ(publisher.finish(std::chrono::milliseconds(100)), error) << "the first failure, told once";
    EXPECT_EQ(publisher.published(), 0);
}

TEST(MqttPublisher, BrokerAddressesAreParsedStrictly) {
    struct ok_case {
        const char* url;
        const char* host;
        int port;
        const char* prefix;
    };
    // Without a port the address gets 1883. The prefix may have several levels, and the brackets
    // around an IPv6 host are not part of the host.
    for (const ok_case& c : {ok_case{"mqtt://127.0.0.1/plant", "127.0.0.1", 1883, "plant"},
                             ok_case{"mqtt://localhost:1884/a/b", "localhost", 1884, "a/b"},
                             ok_case{"mqtt://[::1]:2000/x", "::1", 2000, "x"}}) {
        const mqtt_target t = parse_mqtt_url(c.url);
        EXPECT_EQ(t.host, c.host) << c.url;
        EXPECT_EQ(t.port, c.port) << c.url;
        EXPECT_EQ(t.prefix, c.prefix) << c.url;
    }
    // Refused are another scheme, a missing host or prefix, a port that is empty, not a number or
    // outside 1 to 65535, the wildcards # and + in the prefix, empty topic levels and an unclosed
    // bracket.
    for (const char* bad : {"http://h/p", "mqtt://h", "mqtt://h/", "mqtt:///p", "mqtt://h:0/p", "mqtt://h:65536/p",
                            "mqtt://h:12x/p", "mqtt://h:/p", "mqtt://h/a/#", "mqtt://h/a/+/b", "mqtt://h/a//b",
                            "mqtt://h/a/", "mqtt://[::1/p"})
        EXPECT_THROW(parse_mqtt_url(bad), std::invalid_argument) << bad;
}

TEST(MqttPublisher, DiscoveryNamesTheSensorByUnitsAndMedium) {
    struct discovery_case {
        bool mass;
        std::uint8_t medium;
        const char* device_class;
        const char* unit;
    };
    // In volume units medium 0 gives the class water and medium 3 the general volume; the case in
    // mass units gives weight and kg.
    for (const discovery_case& c : {discovery_case{false, 0, "water", "m³"}, discovery_case{false, 3, "volume", "m³"},
                                    discovery_case{true, 1, "weight", "kg"}}) {
        // The archive is built in memory, so this test needs neither a line nor a broker.
        loaded_archive a;
        archive_descriptors d{};
        d.hour.units = c.mass ? 0x04 : 0;
        a.archive = tarchive_g3(d, {}, {}, {});
        a.params_ok = true;
        a.params.medium = c.medium;
        // Holds a pointer to the archive, which must therefore outlive it. An empty name makes the
        // device name fall back to the model and the serial.
        const merged_meter m{nullptr, &a, c.medium == 0 ? "" : "boiler house"};
        const auto j = discovery_json("site", 4321, m);
        EXPECT_EQ(j["device_class"], c.device_class);
        EXPECT_EQ(j["unit_of_measurement"], c.unit);
        EXPECT_EQ(j["state_class"], "total_increasing");
        EXPECT_EQ(j["state_topic"], "site/4321/hour");
        EXPECT_EQ(j["device"]["serial_number"], "4321");
        EXPECT_EQ(j["device"]["name"], c.medium == 0 ? "Surel-5 4321" : "boiler house");
    }
}

} // namespace
