#include "acquire/carrier_list.h"

#include "base/strings.h"

#include "surelcom.h"

#include <cmath>
#include <cstdio>

namespace tavlar {
namespace {

std::string text(int32_t id) { return std::string(lang_text(id)); }

std::string lstring_text(const uint8_t* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

} // namespace

carrier_list_job::~carrier_list_job() {
    if (worker_.joinable())
        worker_.join();
}

void carrier_list_job::start(uint8_t port_index, int speed_code) {
    if (worker_.joinable())
        worker_.join();
    {
        std::lock_guard lock(mutex_);
        list_ = carrier_list{};
    }
    finished_.store(false, std::memory_order_release);
    read_.store(0, std::memory_order_release);
    expected_.store(0, std::memory_order_release);
    worker_ = std::thread([this, port_index, speed_code] { run(port_index, speed_code); });
}

void carrier_list_job::run(uint8_t port_index, int speed_code) {
    s5_set_port(port_index, speed_code);
    carrier_header header;
    uint8_t count = 0, ok = 0;
    s5_syom_gethead2(&count, &header.free_bytes, &header.header0, &ok);
    if (ok) {
        header.count = count;
        std::lock_guard lock(mutex_);
        list_.header = header;
        expected_.store(count, std::memory_order_release);
    }
    bool complete = ok != 0;
    for (int i = 0; complete && i < header.count; ++i) {
        carrier_entry entry{};
        s5_syom_getdirentry(uint8_t(i), &entry, &ok);
        if (!ok) {
            complete = false;
            break;
        }
        carrier_item item;
        item.type = entry.type_code;
        item.device = entry.device_number;
        item.time_of_day = entry.time_of_day;
        item.month = entry.month;
        item.day = entry.day;
        item.type_name = lstring_text(entry.type_name);
        std::lock_guard lock(mutex_);
        list_.items.push_back(std::move(item));
        read_.store(i + 1, std::memory_order_release);
    }
    {
        std::lock_guard lock(mutex_);
        list_.complete = complete;
    }
    finished_.store(true, std::memory_order_release);
}

carrier_list carrier_list_job::result() const {
    std::lock_guard lock(mutex_);
    return list_;
}

carrier_clear_job::~carrier_clear_job() {
    if (worker_.joinable())
        worker_.join();
}

void carrier_clear_job::start(uint8_t port_index, int speed_code) {
    if (worker_.joinable())
        worker_.join();
    finished_.store(false, std::memory_order_release);
    ok_.store(false, std::memory_order_release);
    worker_ = std::thread([this, port_index, speed_code] {
        s5_set_port(port_index, speed_code);
        uint8_t ok = 0;
        s5_syom_format(&ok);
        ok_.store(ok != 0, std::memory_order_release);
        finished_.store(true, std::memory_order_release);
    });
}

std::string carrier_header_line(const carrier_header& header) {
    return text(1205) + std::to_string(header.version()) + "; " + text(1206) + std::to_string(header.count) + "; " +
           text(1207) + std::to_string(header.free_bytes) + text(1208);
}

std::string carrier_item_line(const carrier_item& item) {
    char when[32];
    if (item.time_of_day < 0) {
        std::snprintf(when, sizeof when, "%d.%02d, --:--", item.day, item.month);
    } else {
        const long minutes = std::lround(item.time_of_day * 1440.0);
        std::snprintf(when, sizeof when, "%d.%02d, %ld:%02ld", item.day, item.month, minutes / 60, minutes % 60);
    }
    return text(1209) + std::to_string(item.device) + "; " + text(1210) + when + "; " + text(1211) + item.type_name;
}

} // namespace tavlar
