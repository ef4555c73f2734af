/*
 * Builds the jobs that read the carrier's directory or clear it, and formats the header and entry
 * lines. The reader fills a list shared with the caller as it goes, so entries read before a
 * failure or a cancel stay there. Each job holds its own copy of the target and selects the port
 * when it runs, not when it is made.
 */
#include "acquire/carrier_list.h"

#include "acquire/modbus_step.h"
#include "base/strings.h"

#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <cmath>
#include <cstdio>

namespace tavlar {
namespace {

std::string text(int32_t id) { return std::string(lang_text(id)); }

} // namespace

namespace acquire {

// The list is emptied at creation, so an earlier result is gone before the job runs. The captured
// shared pointer keeps the list alive as long as the job needs it.
std::unique_ptr<job> make_carrier_list_read(const link_target& target, std::shared_ptr<carrier_list> list) {
    *list = carrier_list{};
    return std::make_unique<job>([target, list](job_context& ctx) {
        select_port(target);
        carrier_header header;
        std::uint8_t count = 0, ok = 0;
        s5_syom_gethead2(&count, &header.free_bytes, &header.header0, &ok);
        if (!ok)
            return job_outcome::failure(text_id::acq_connection_error);
        header.count = count;
        // Stored before the entries are read, so a later failure still leaves the header with its
        // count.
        list->header = header;
        for (int i = 0; i < header.count; ++i) {
            if (ctx.cancelled())
                return job_outcome::cancelled();
            carrier_entry entry{};
            s5_syom_getdirentry(std::uint8_t(i), &entry, &ok);
            if (!ok)
                return job_outcome::failure(text_id::acq_connection_error);
            carrier_item item;
            item.type = entry.type_code;
            item.device = entry.device_number;
            item.time_of_day = entry.time_of_day;
            item.month = entry.month;
            item.day = entry.day;
            item.type_name = surel::text::get_length_prefixed(entry.type_name);
            list->items.push_back(std::move(item));
            // Entry 2 of 3 gives 66. An empty carrier never enters the loop, so there is no
            // division by zero, and the 100 set afterwards covers it.
            ctx.percent = (i + 1) * 100 / header.count;
        }
        list->complete = true;
        ctx.percent = 100;
        return job_outcome::success();
    });
}

std::unique_ptr<job> make_carrier_clear(const link_target& target) {
    return std::make_unique<job>([target](job_context& ctx) {
        // A cancel counts only before the format command; after that the carrier's answer decides
        // the outcome.
        if (ctx.cancelled())
            return job_outcome::cancelled();
        select_port(target);
        std::uint8_t ok = 0;
        s5_syom_format(&ok);
        return ok ? job_outcome::success() : job_outcome::failure(text_id::acq_connection_error);
    });
}

} // namespace acquire

std::string carrier_header_line(const carrier_header& header) {
    return text(1205) + std::to_string(header.version()) + "; " + text(1206) + std::to_string(header.count) + "; " +
           text(1207) + std::to_string(header.free_bytes) + text(1208);
}

std::string carrier_item_line(const carrier_item& item) {
    char when[32];
    if (item.time_of_day < 0) {
        std::snprintf(when, sizeof when, "%d.%02d, --:--", item.day, item.month);
    } else {
        // A day has 1440 minutes: 0.38 gives 547.2, rounded to 547 and shown as 9:07. Truncating
        // could lose a minute when the fraction is stored slightly low.
        const long minutes = std::lround(item.time_of_day * 1440.0);
        std::snprintf(when, sizeof when, "%d.%02d, %ld:%02ld", item.day, item.month, minutes / 60, minutes % 60);
    }
    return text(1209) + std::to_string(item.device) + "; " + text(1210) + when + "; " + text(1211) + item.type_name;
}

} // namespace tavlar
