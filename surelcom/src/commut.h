// Commutators: eight-channel switches, possibly cascaded, between the port and
// one meter at a time. The library keeps a list of meters behind them, scans
// the whole tree for meters and switches a stored path through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace surel::commut {

inline constexpr int kChannels = 8;
inline constexpr int kMaxPathChannels = 91; // longest path that can be switched
inline constexpr int kResultPlaces = 201;   // places 0..200 of the scan table
inline constexpr int kResultLimit = 200;    // the count stops here; later finds overwrite place 200
inline constexpr float kDefaultScanTimeout = 0.4f;

// Probe and switching bytes.
inline constexpr uint8_t kProbe = 160;        // answered by 95, then 85, then 255 - identifier
inline constexpr uint8_t kSelectPrefix = 153; // three of them, identifier, channel
inline constexpr uint8_t kSwitchCommand = 170;
inline constexpr uint8_t kMeterWake = 18;
inline constexpr uint8_t kMeterReady = 198;
inline constexpr uint8_t kMeterNoFlash = 41;

// Keys of commutator list entry i in "surelcom.ini".
std::string name_key(int32_t index);
std::string path_key(int32_t index);

// Why a switching path cannot be used: a library message code (113 a part
// that is not a number, 114 a channel outside 0..7, 115 too many channels)
// and, for 114, the offending part.
struct path_error {
    int message_code;
    std::string part;
};

// Channels of a switching path ("3\5", "3/5"; empty = none), or why it is unusable.
std::variant<std::vector<int>, path_error> parse_path(std::string_view path);

// Path of channel c behind path P: "c" when P is empty, else P + "\" + c.
std::string child_path(const std::string& path, int channel);

// Read time-out of the scan in seconds; switching uses half of it.
float scan_timeout();

// Number of meters the last scan has found so far (0..200). The exports give
// only the paths, where a meter at the port and an empty place look alike.
int scan_result_count();

// Stops a running scan and waits for its thread; nothing when none runs.
// Runs by itself when the library is unloaded.
void stop_scan();

} // namespace surel::commut
