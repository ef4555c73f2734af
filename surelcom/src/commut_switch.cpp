// Switching a stored path through the commutators, channel by channel.
#include "commut.h"
#include "export_guard.h"
#include "commut_path.h"

#include "com.h"
#include "host_message.h"
#include "messages.h"
#include "session.h"
#include "status.h"
#include "surelcom.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace surel::commut {
namespace {

constexpr auto kSettleTime = std::chrono::milliseconds(500); // relays settle before the next step

std::mutex g_path_mutex;
std::string g_stored_path;

bool is_decimal(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Value of a decimal part, saturated far outside the channel range.
long decimal_value(std::string_view s) {
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+')
        s.remove_prefix(1);
    long v = 0;
    for (char c : s)
        if (v < 1000000)
            v = v * 10 + (c - '0');
    return negative ? -v : v;
}

// One exchange step: the byte is sent and its expected answer must come back.
bool step(uint8_t sent, uint8_t expected) {
    uint8_t reply = 0;
    return com::write_byte(sent) && com::read_byte(reply) && reply == expected;
}

// Tells the commutator at the far end of the line to connect channel c.
bool switch_channel(int c) {
    com::open_link_port(2400, scan_timeout() / 2);
    const auto attention = static_cast<uint8_t>(kProbe + c);
    const auto confirm = static_cast<uint8_t>(c * 16 + 10);
    const bool ok = step(attention, static_cast<uint8_t>(255 - attention)) && step(kSwitchCommand, 85) &&
                    step(confirm, static_cast<uint8_t>(255 - confirm));
    if (ok)
        std::this_thread::sleep_for(kSettleTime);
    com::close_port();
    return ok;
}

} // namespace

std::variant<std::vector<int>, path_error> parse_path(std::string_view path) {
    std::vector<int> channels;
    for (const std::string_view part : split_path(path)) {
        if (!is_decimal(part))
            return path_error{113, {}};
        const long channel = decimal_value(part);
        if (channel < 0 || channel >= kChannels)
            return path_error{114, std::string(part)};
        channels.push_back(static_cast<int>(channel));
        if (channels.size() > kMaxPathChannels)
            return path_error{115, {}};
    }
    return channels;
}

std::string child_path(const std::string& path, int channel) {
    return path.empty() ? std::to_string(channel) : path + "\\" + std::to_string(channel);
}

} // namespace surel::commut

using namespace surel;

extern "C" SUREL_API void s5commut_setcommutation(const uint8_t* path) {
    surel::guarded_void("s5commut_setcommutation", [&] {
        std::lock_guard lock(commut::g_path_mutex);
        commut::g_stored_path = path ? get_length_prefixed(path) : std::string{};
    });
}

extern "C" SUREL_API uint8_t s5commut_commutate(void) {
    return surel::guarded("s5commut_commutate", uint8_t(0), [&]() -> uint8_t {
        // The port belongs to a running exchange (a scan, a download) until it finishes.
        const auto line = session::line_claim::take();
        if (!line)
            return 0;
        std::string path;
        {
            std::lock_guard lock(commut::g_path_mutex);
            path = commut::g_stored_path;
        }
        const auto parsed = commut::parse_path(path);
        if (const auto* error = std::get_if<commut::path_error>(&parsed)) {
            show_host_message(message_text(error->message_code) + error->part, "Error", S5_MSG_ERROR, S5_BTN_OK);
            return 0;
        }
        for (int channel : std::get<std::vector<int>>(parsed))
            if (!commut::switch_channel(channel))
                return 0;
        return 1;
    });
}
