/*
 * Turns what a fleet run learned about each meter into JSON messages and sends them to an MQTT
 * broker. The caller's thread queues messages while the mosquitto network thread reports
 * acknowledgements and connection trouble; both meet in one mutex-guarded state. The first error
 * is kept and turns later publishing into a no-op, so failures surface through error() or finish()
 * and not as exceptions. Call finish() after the last meter, since it is what waits for
 * outstanding acknowledgements.
 */
#include "mqtt_publisher.h"

#include "history_time.h"
#include "reading_json.h"

#include <mosquitto.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace tavlar::fleet {
namespace {

constexpr int qos = 1;
constexpr int keepalive_seconds = 60;

// The library's global setup must run once per process, however many publishers are created.
void init_library() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// "+" and "#" are MQTT wildcards and not allowed in a topic that is published to. Slashes at the
// ends or doubled would create empty topic levels once "/" and the serial are appended.
bool valid_prefix(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.back() == '/') return false;
    for (char c : p)
        if (c == '+' || c == '#' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
    return p.find("//") == std::string_view::npos;
}

const char* event_name(std::uint8_t kind) {
    switch (kind) {
    case ns_power_off: return "power_off";
    case ns_power_on: return "power_on";
    case ns_sensors_off: return "sensors_off";
    case ns_sensors_on: return "sensors_on";
    case ns_time_set: return "time_set";
    default: return "unknown";
    }
}

} // namespace

mqtt_target parse_mqtt_url(std::string_view url) {
    constexpr std::string_view scheme = "mqtt://";
    if (url.substr(0, scheme.size()) != scheme)
        throw std::invalid_argument("--mqtt takes mqtt://HOST[:PORT]/PREFIX");
    url.remove_prefix(scheme.size());
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos || slash == 0)
        throw std::invalid_argument("--mqtt needs a host and a topic prefix: mqtt://HOST[:PORT]/PREFIX");
    std::string_view authority = url.substr(0, slash);
    mqtt_target t;
    t.prefix = std::string(url.substr(slash + 1));
    if (!valid_prefix(t.prefix))
        throw std::invalid_argument("--mqtt: the topic prefix \"" + t.prefix +
                                    "\" must be a topic path without +, #, empty levels or a leading or trailing /");
    // "[::1]:1883", "host:1883" or "host".
    std::string_view host = authority, port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw std::invalid_argument("--mqtt: unclosed [ in the host");
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') throw std::invalid_argument("--mqtt: text after the host");
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) throw std::invalid_argument("--mqtt needs a host");
    t.host = std::string(host);
    // A null data pointer means no colon was seen, which leaves the port at its default. "host:"
    // gives an empty but non-null view and is refused below.
    if (!port.data()) return t;
    int n = 0;
    for (char c : port) {
        // Testing n before the next digit keeps the int from overflowing on long input: "70000"
        // passes the loop and fails the range check after it, while a sixth digit already fails
        // here.
        if (c < '0' || c > '9' || n > 65535) throw std::invalid_argument("--mqtt: the port must be 1..65535");
        n = n * 10 + (c - '0');
    }
    if (port.empty() || n < 1 || n > 65535) throw std::invalid_argument("--mqtt: the port must be 1..65535");
    t.port = n;
    return t;
}

// The error key is present only for a failed meter, so consumers should test ok first.
nlohmann::ordered_json status_json(const meter_outcome& m) {
    nlohmann::ordered_json j = {{"ok", m.ok}, {"time", m.read_at}, {"new", m.readings_new}};
    if (!m.ok) j["error"] = m.error;
    return j;
}

nlohmann::ordered_json event_json(const history::stored_event& e) {
    nlohmann::ordered_json j = {{"time", history::iso_minute_text(e.at)}, {"kind", e.kind}, {"event", event_name(e.kind)}};
    if (e.kind == ns_time_set) j["new_time"] = history::iso_minute_text(e.new_at);
    return j;
}

// Describes the meter's hourly total as a Home Assistant sensor. The id carries the quantity as
// well as the serial, so a meter counting mass and one counting volume get different entity ids.
// The state and availability topics must match those publish_meter writes to.
nlohmann::ordered_json discovery_json(const std::string& prefix, std::int32_t serial, const merged_meter& m) {
    const std::string id = "surel_" + std::to_string(serial);
    const bool mass = m.archive->archive.mass_units(archive_kind::hour);
    nlohmann::ordered_json j;
    j["name"] = mass ? "Total mass" : "Total volume";
    j["unique_id"] = id + (mass ? "_total_mass" : "_total_volume");
    j["state_topic"] = prefix + "/" + std::to_string(serial) + "/hour";
    if (mass) {
        // The history keeps tonnes; the dashboard's mass sensors take kilograms.
        j["device_class"] = "weight";
        j["unit_of_measurement"] = "kg";
        // A reading of 1.234 t is shown as 1234 kg.
        j["value_template"] = "{{ (value_json.value * 1000) | round(0) }}";
    } else {
        // Water and water/steam meters count water; the other media a volume.
        const std::uint8_t medium = m.archive->params_ok ? m.archive->params.medium : 255;
        // Unreadable parameters arrive here as 255 and so fall under "volume".
        j["device_class"] = medium <= 1 ? "water" : "volume";
        j["unit_of_measurement"] = "m³";
        j["value_template"] = "{{ value_json.value }}";
    }
    // Home Assistant takes a drop in such a total as a meter reset, not as negative consumption.
    j["state_class"] = "total_increasing";
    j["availability_topic"] = prefix + "/" + std::to_string(serial) + "/status";
    j["availability_template"] = "{{ 'online' if value_json.ok else 'offline' }}";
    j["device"] = {{"identifiers", {id}},
                   {"name", m.description.empty() ? "Surel-5 " + std::to_string(serial) : m.description},
                   {"model", "Surel-5"},
                   {"serial_number", std::to_string(serial)}};
    return j;
}

// The callbacks hold a raw pointer to this state, so it has to outlive the client. sent is raised
// by the publishing thread and acknowledged by the network thread, both under the mutex.
struct mqtt_publisher::shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t sent = 0, acknowledged = 0;
    std::string error;
};

mqtt_publisher::mqtt_publisher(mqtt_target target, bool ha_discovery)
    : target_(std::move(target)), ha_discovery_(ha_discovery), state_(std::make_shared<shared>()) {
    init_library();
    // A broker drops an older connection when the same client id connects again; the process id
    // keeps parallel runs apart.
    const std::string id = "surel-collect-" + std::to_string(::getpid());
    client_ = mosquitto_new(id.c_str(), true, state_.get());
    if (!client_) {
        fail("cannot create an MQTT client: " + std::string(std::strerror(errno)));
        return;
    }
    // At QoS 1 this runs when the broker has confirmed a message, not merely when it was written
    // to the socket.
    mosquitto_publish_callback_set(client_, [](::mosquitto*, void* obj, int) {
        auto* s = static_cast<shared*>(obj);
        std::lock_guard lock(s->mutex);
        ++s->acknowledged;
        s->changed.notify_all();
    });
    mosquitto_connect_callback_set(client_, [](::mosquitto*, void* obj, int rc) {
        if (rc == 0) return;
        auto* s = static_cast<shared*>(obj);
        std::lock_guard lock(s->mutex);
        if (s->error.empty()) s->error = std::string("the MQTT broker refused the connection: ") + mosquitto_connack_string(rc);
        s->changed.notify_all();
    });
    mosquitto_disconnect_callback_set(client_, [](::mosquitto*, void* obj, int rc) {
        if (rc == 0) return; // asked for by finish()
        auto* s = static_cast<shared*>(obj);
        std::lock_guard lock(s->mutex);
        if (s->error.empty()) s->error = "the MQTT broker closed the connection";
        s->changed.notify_all();
    });
    // Success here covers the network connection only; the broker's own answer, such as a refused
    // login, comes later through the connect callback.
    const int rc = mosquitto_connect(client_, target_.host.c_str(), target_.port, keepalive_seconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        const std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
        fail("the MQTT broker at " + target_.host + ":" + std::to_string(target_.port) + " cannot be reached: " + why);
        return;
    }
    loop_running_ = mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
    if (!loop_running_) fail("cannot start the MQTT client's network thread");
}

mqtt_publisher::~mqtt_publisher() {
    if (client_) {
        if (loop_running_) {
            // Disconnecting comes first because mosquitto_loop_stop without force waits for the
            // network thread, which ends only after a disconnect. After finish() the flag is false
            // and only the destroy remains.
            mosquitto_disconnect(client_);
            mosquitto_loop_stop(client_, false);
        }
        mosquitto_destroy(client_);
    }
}

// Takes the mutex itself, so it must not be called with the lock held; finish() therefore sets its
// error directly.
void mqtt_publisher::fail(std::string text) {
    std::lock_guard lock(state_->mutex);
    if (state_->error.empty()) state_->error = std::move(text);
}

std::string mqtt_publisher::error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

std::int64_t mqtt_publisher::published() const {
    std::lock_guard lock(state_->mutex);
    return state_->acknowledged;
}

void mqtt_publisher::publish(const std::string& topic, const std::string& payload, bool retain) {
    if (!error().empty()) return;
    {
        // Counted before the call: the acknowledgement may come before it returns.
        std::lock_guard lock(state_->mutex);
        ++state_->sent;
    }
    const int rc = mosquitto_publish(client_, nullptr, topic.c_str(), int(payload.size()), payload.data(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        {
            std::lock_guard lock(state_->mutex);
            // Takes the count back, or finish() would wait for an acknowledgement that cannot
            // come.
            --state_->sent;
        }
        fail("cannot publish to the MQTT broker: " + std::string(mosquitto_strerror(rc)));
    }
}

// Sends discovery first, then new readings and events, and the status last. Without merge details
// or a known serial only the status goes out, for example under PREFIX/address/5/status. Discovery
// and status are retained so that late subscribers get them at once; readings and events are not.
void mqtt_publisher::publish_meter(const meter_outcome& outcome, const merged_meter* m) {
    const std::string base = target_.prefix + "/" +
                             (outcome.serial > 0 ? std::to_string(outcome.serial) : "address/" + std::to_string(outcome.address));
    if (m && outcome.serial > 0) {
        if (ha_discovery_) {
            const std::string topic = "homeassistant/sensor/surel_" + std::to_string(outcome.serial) + "/config";
            publish(topic, discovery_json(target_.prefix, outcome.serial, *m).dump(), true);
        }
        for (const history::added_reading& r : m->merged->added_readings)
            publish(base + "/" + history::kind_name(r.kind), history::reading_json(r.reading).dump(), false);
        for (const history::stored_event& e : m->merged->added_events)
            publish(base + "/events", event_json(e).dump(), false);
    }
    publish(base + "/status", status_json(outcome).dump(), true);
}

// Waits until everything sent is acknowledged, an error appears or the limit passes, then closes
// the connection. With 40 sent and 37 confirmed at the limit, the text reports 3 of 40. Returns
// nullopt on success.
std::optional<std::string> mqtt_publisher::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    if (state_->error.empty()) {
        const bool all = state_->changed.wait_for(lock, limit, [&] {
            return state_->acknowledged >= state_->sent || !state_->error.empty();
        });
        if (!all && state_->error.empty())
            state_->error = "the MQTT broker did not acknowledge " + std::to_string(state_->sent - state_->acknowledged) +
                            " of " + std::to_string(state_->sent) + " messages";
    }
    std::string error = state_->error;
    // Stopping the loop joins the network thread, whose callbacks take this mutex; holding it here
    // could deadlock.
    lock.unlock();
    if (client_ && loop_running_) {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        loop_running_ = false;
    }
    if (error.empty()) return std::nullopt;
    return error;
}

} // namespace tavlar::fleet
