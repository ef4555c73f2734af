// Library-wide status bytes that the caller polls while a worker runs.
// The worker stores `result` and then `finished` with release order; readers
// load with acquire order, so whoever sees finished == 1 sees that exchange's
// result, slot data and counts.
#pragma once

#include <atomic>
#include <cstdint>

namespace surel {

// Link status codes (s5_svaz_state).
enum link_status_code : uint8_t {
    link_idle = 0,             // idle; also the final value after a break
    link_requesting = 1,       // port opened at 2400 bit/s, request byte being sent
    link_no_answer = 2,        // no reply byte (or a failed request write where a protocol says so)
    link_connection_error = 3, // wrong reply, failed write, bad frame
    link_no_flash = 4,         // the meter has no flash memory (archive download)
    link_setting_speed = 5,    // speed code or parameter byte being sent
    link_speed_error = 6,      // speed code or parameter byte not written
    link_downloading = 7,      // data flowing
    link_breaking = 8,         // break requested, waiting before the line is released
    link_receive_error = 9,    // a data block or byte failed
    link_done = 10,            // exchange completed successfully
};

struct library_status {
    std::atomic<uint8_t> finished{1};
    std::atomic<uint8_t> result{1};
    std::atomic<uint8_t> processed{0};
    std::atomic<uint8_t> current_slot{0};
    std::atomic<uint8_t> break_flag{0};
    std::atomic<uint8_t> link{link_idle};
    std::atomic<uint8_t> quiet{0};    // s5_fastload_mode: file operations show no boxes
    std::atomic<uint8_t> language{0}; // 0 Russian, 1 English
};

// The one status record of the process.
library_status& status();

// Stores the link status code shown by s5_svaz_state.
inline void set_link_status(uint8_t code) { status().link.store(code, std::memory_order_release); }
// Current link status code.
inline uint8_t link_status() { return status().link.load(std::memory_order_acquire); }
// Stores the download progress in percent.
inline void set_processed(uint8_t percent) { status().processed.store(percent, std::memory_order_release); }
// Current language (0 Russian, 1 English) for library texts.
inline uint8_t language() { return status().language.load(std::memory_order_acquire); }
// True in the quiet mode of unattended saving.
inline bool quiet_mode() { return status().quiet.load(std::memory_order_acquire) != 0; }

} // namespace surel
