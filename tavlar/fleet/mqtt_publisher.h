// Publishing what a fleet read added to an MQTT broker (libmosquitto):
//
//   PREFIX/<serial>/<minute|hour|day>   one message per reading the merge added, QoS 1
//   PREFIX/<serial>/events              one message per event the merge added, QoS 1
//   PREFIX/<serial>/status              retained after each meter, QoS 1
//   PREFIX/address/<A>/status           the same for a meter with no known serial
//   homeassistant/sensor/surel_<serial>/config   retained discovery, with --ha-discovery
//
// A broker that cannot be reached is one failure for the whole run, told
// once; the readings stay in the history and nothing is retried.
#pragma once

#include "collect.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct mosquitto;

namespace tavlar::fleet {

// "mqtt://HOST[:PORT]/PREFIX": port 1883 by default, the prefix a topic
// path without wildcards and without leading or trailing "/".
struct mqtt_target {
    std::string host;
    int port = 1883;
    std::string prefix;
};

// Throws std::invalid_argument with a message naming what is wrong.
mqtt_target parse_mqtt_url(std::string_view url);

// The payloads, as pure functions of what a meter gave.
nlohmann::ordered_json status_json(const meter_outcome& m);
nlohmann::ordered_json event_json(const history::stored_event& e);
// The discovery message of a meter: a total-volume (or total-mass) sensor
// whose state is the value of its hour readings.
nlohmann::ordered_json discovery_json(const std::string& prefix, std::int32_t serial, const merged_meter& m);

class mqtt_publisher {
public:
    // Connects at once; a failure is kept (error()) and every later publish
    // is skipped.
    mqtt_publisher(mqtt_target target, bool ha_discovery);
    ~mqtt_publisher();
    mqtt_publisher(const mqtt_publisher&) = delete;
    mqtt_publisher& operator=(const mqtt_publisher&) = delete;

    // Publishes what a meter gave (m is null when nothing was merged).
    void publish_meter(const meter_outcome& outcome, const merged_meter* m);
    // Waits until the broker has acknowledged every message (or `limit`
    // passed), then disconnects. The failure's text, nothing when all went out.
    std::optional<std::string> finish(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // The first failure, "" while there is none.
    std::string error() const;
    std::int64_t published() const;

private:
    struct shared;
    void publish(const std::string& topic, const std::string& payload, bool retain);
    void fail(std::string text);

    mqtt_target target_;
    bool ha_discovery_;
    std::shared_ptr<shared> state_;
    ::mosquitto* client_ = nullptr;
    bool loop_running_ = false;
};

} // namespace tavlar::fleet
