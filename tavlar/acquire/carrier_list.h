// Reading the archive carrier's list and clearing the carrier, as jobs that
// run on their own thread: the carrier commands are synchronous and take
// seconds at 2400 bit/s, so a window polls the job instead of waiting on it.
// Also the header and list lines the carrier panel shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavlar {

// The carrier's header as read.
struct carrier_header {
    int count = 0;          // stored archives
    int32_t free_bytes = 0;
    uint8_t header0 = 0;    // bits 4..7: carrier version
    int version() const { return header0 >> 4; }
};

// One stored archive of the carrier's directory.
struct carrier_item {
    uint8_t type = 0;       // archive type code (71: this meter's archive)
    uint32_t device = 0;    // device number
    double time_of_day = 0; // fraction of a day; negative when the carrier's time was invalid
    int month = 0, day = 0;
    std::string type_name;  // as the library names the type, in its current language
};

// Outcome of reading the list.
struct carrier_list {
    std::optional<carrier_header> header; // nothing when the header could not be read
    std::vector<carrier_item> items;      // the entries read, in order (fewer than count on a failure)
    bool complete = false;                // header and every entry were read
};

// Reads the header, then entries 0 .. count-1, on its own thread.
class carrier_list_job {
  public:
    carrier_list_job() = default;
    ~carrier_list_job(); // waits for the thread
    carrier_list_job(const carrier_list_job&) = delete;
    carrier_list_job& operator=(const carrier_list_job&) = delete;

    // Starts reading over the given port and library speed code.
    void start(uint8_t port_index, int speed_code);
    // True once the reading has ended, successfully or not.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Entries read so far and the number the header announced (0 before it).
    int entries_read() const { return read_.load(std::memory_order_acquire); }
    int entries_expected() const { return expected_.load(std::memory_order_acquire); }
    // What was read; complete only once finished().
    carrier_list result() const;

  private:
    void run(uint8_t port_index, int speed_code);
    std::thread worker_;
    mutable std::mutex mutex_;
    carrier_list list_;
    std::atomic<bool> finished_{false};
    std::atomic<int> read_{0};
    std::atomic<int> expected_{0};
};

// Clears the carrier on its own thread.
class carrier_clear_job {
  public:
    carrier_clear_job() = default;
    ~carrier_clear_job();
    carrier_clear_job(const carrier_clear_job&) = delete;
    carrier_clear_job& operator=(const carrier_clear_job&) = delete;

    void start(uint8_t port_index, int speed_code);
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // True when the carrier confirmed the clear (valid once finished).
    bool ok() const { return ok_.load(std::memory_order_acquire); }

  private:
    std::thread worker_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> ok_{false};
};

// "Версия: 2; Файлов: 4; Свободно: 2071552 байт" in the current language.
std::string carrier_header_line(const carrier_header& header);
// "Прибор: 1234; Дата: 5.03, 9:07; Тип: архив стационара V3" in the current language.
std::string carrier_item_line(const carrier_item& item);

} // namespace tavlar
