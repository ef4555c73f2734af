// A real MQTT broker for a test: Debian's mosquitto on a free loopback port
// with a configuration of its own, stopped when the object goes; and a
// subscriber (libmosquitto) that collects every message it receives.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace surel::test {

class mqtt_broker {
public:
    // The broker program, empty when mosquitto is not installed.
    static std::filesystem::path program();
    // Starts the broker and waits until it accepts connections; throws std::runtime_error.
    mqtt_broker();
    ~mqtt_broker() { stop(); }
    mqtt_broker(const mqtt_broker&) = delete;
    mqtt_broker& operator=(const mqtt_broker&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& prefix) const { return "mqtt://127.0.0.1:" + std::to_string(port_) + "/" + prefix; }
    void stop();

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A free TCP port on 127.0.0.1 (nothing listens on it when this returns).
int free_loopback_port();

struct mqtt_message {
    std::string topic, payload;
    bool retained = false;
};

class mqtt_subscriber {
public:
    // Connects to the broker on 127.0.0.1:port and subscribes to `filter` with QoS 1.
    mqtt_subscriber(int port, const std::string& filter);
    ~mqtt_subscriber();
    mqtt_subscriber(const mqtt_subscriber&) = delete;
    mqtt_subscriber& operator=(const mqtt_subscriber&) = delete;

    // Waits until at least `at_least` messages came in all and then none for
    // `quiet`, counted from this call too: a publisher that has returned may
    // still have messages on their way through the broker. Gives up at `limit`.
    std::vector<mqtt_message> settle(std::size_t at_least = 0,
                                     std::chrono::milliseconds quiet = std::chrono::milliseconds(500),
                                     std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    static void on_message(::mosquitto*, void* self, const ::mosquitto_message* m);
    ::mosquitto* client_ = nullptr;
    std::mutex mutex_;
    std::vector<mqtt_message> messages_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    bool subscribed_ = false;
};

} // namespace surel::test
