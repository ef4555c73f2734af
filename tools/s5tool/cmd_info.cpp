// s5tool info: what an archive file holds - device parameters, archive
// descriptors, the valid periods of each archive with their date range, and
// the events - read through the library's decoding exports.
#include "archive_file.h"
#include "no_slot.h"
#include "subcommand.h"
#include "surelcom.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace s5tool {
namespace {

// Indexed by the medium code of the device parameters; print_parameters shows codes above 3 as the
// first entry.
constexpr const char* kMedia[] = {"Water", "Water/steam", "Self stream", "Oil"};

// counter x 10^-scale m3 with `scale` decimals; the counter itself for scales of 10 and more.
std::string volume_text(int32_t counter, uint8_t scale) {
    // Scale 0 also prints the bare counter, which avoids a decimal point with nothing meaningful
    // behind it. The limit keeps the divisor at 10^9 or less.
    if (scale == 0 || scale >= 10)
        return std::to_string(counter);
    int64_t divisor = 1;
    for (int i = 0; i < scale; ++i)
        divisor *= 10;
    // The sign is taken off first because integer division would lose it: counter -5 with scale 3
    // has the whole part 0 and the remainder 5, and prints as -0.005. Widening to 64 bits also
    // lets the lowest int32_t be negated.
    const int64_t value = counter;
    const int64_t magnitude = value < 0 ? -value : value;
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRId64 ".%0*" PRId64, value < 0 ? "-" : "",
                  magnitude / divisor, int(scale), magnitude % divisor);
    return text;
}

// Only the bit of value 4 decides: 6 gives t and 3 gives m3, whatever the other bits say.
const char* units_text(uint8_t units) { return units & 4 ? "t" : "m3"; }

// A date the meter's clock can hold: the stored bytes passed their check but
// may still say month 25 or hour 45 after a fault; such a date is no date.
bool possible_date(int year, int month, int day, int hour) {
    // February is listed with 29 days, and the return line lowers that to 28 outside leap years.
    // The month must be checked before it is used as an index.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23)
        return false;
    // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

// The parameters and the serial number carry separate validity flags. A failed parameter block
// ends the function, while a failed serial number costs only its own line.
void print_parameters(uint8_t slot) {
    device_params p{};
    uint8_t valid = 0;
    s5statd3_getparams(slot, &p, &valid);
    if (!valid) {
        std::printf("device parameters: checksum error in block 0\n");
        return;
    }
    const int32_t counter = p.total_volume;
    std::printf("device parameters:\n");
    std::printf("  total volume:   %s m3 (counter %d, scale %u)\n",
                volume_text(counter, p.volume_scale).c_str(), counter, p.volume_scale);
    // The stored time is in seconds: 5400 prints as 1.5 h.
    std::printf("  operating time: %.1f h\n", p.operating_time / 3600.0);
    // The hour is passed as 0 because the time of day is a separate field here, with its own test
    // against negative values.
    if (possible_date(p.year, p.month, p.day, 0) && p.time_of_day >= 0) {
        // time_of_day is a fraction of a day, and 1440 is the number of minutes in one. Adding 0.5
        // rounds to the nearest minute: 0.75 gives 1080, printed as 18:00.
        const int minutes = int(p.time_of_day * 1440 + 0.5);
        std::printf("  date and time:  %02u.%02u.%04u %02d:%02d\n", p.day, p.month, p.year,
                    minutes / 60, minutes % 60);
    } else {
        std::printf("  date and time:  not valid\n");
    }
    std::printf("  medium:         %s\n", kMedia[p.medium < 4 ? p.medium : 0]);
    int32_t serial = -1;
    s5statd3_getarc_serial(slot, &serial, &valid);
    if (valid)
        std::printf("  archive serial number: %d\n", serial);
    else
        std::printf("  archive serial number: checksum error\n");
}

// Dates of the valid periods of one archive, for counting and the range.
struct period_date {
    // Archives with coarser periods fill the unused fields with fixed values, day 1 and hour 0, so
    // one type and one ordering serve all three.
    int year, month, day, hour;
    friend bool operator<(const period_date& a, const period_date& b) {
        return std::tie(a.year, a.month, a.day, a.hour) < std::tie(b.year, b.month, b.day, b.hour);
    }
};

// fields says how many parts of the date mean something: 2 for year and month, 3 with the day,
// anything else with the hour as well.
std::string date_text(const period_date& d, int fields) {
    char text[32];
    if (fields == 2)
        std::snprintf(text, sizeof text, "%04d-%02d", d.year, d.month);
    else if (fields == 3)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:00", d.year, d.month, d.day, d.hour);
    return text;
}

// dates holds every block that passed its check, including those with impossible dates. They count
// as valid periods but are kept out of the date range and reported separately.
void print_periods(const char* name, const char* unit, uint16_t count,
                   std::vector<period_date> dates, int fields) {
    std::printf("%-15s %u of %u %s valid", name, unsigned(dates.size()), unsigned(count), unit);
    // Moves the possible dates to the front and returns where the others begin. Partitioning does
    // not keep the order, so the range is found by comparing and not by taking the first and last
    // elements.
    const auto impossible = std::partition(dates.begin(), dates.end(), [](const period_date& d) {
        return possible_date(d.year, d.month, d.day, d.hour);
    });
    // Without a single possible date there is no range, and the iterators from minmax_element must
    // not be dereferenced.
    if (impossible != dates.begin()) {
        const auto [first, last] = std::minmax_element(dates.begin(), impossible);
        std::printf(", %s .. %s", date_text(*first, fields).c_str(), date_text(*last, fields).c_str());
    }
    if (impossible != dates.end())
        std::printf(" (%u with an invalid date)", unsigned(dates.end() - impossible));
    std::printf("\n");
}

void print_archives(uint8_t slot) {
    archive_descriptors d{};
    uint8_t units = 0, valid = 0;
    s5statd3_getarcdescr(slot, &units, &d, &valid);
    // The counts in d size the buffers below, so nothing may be read from it when the check
    // failed.
    if (!valid) {
        std::printf("archive descriptors: checksum error in block 4\n");
        return;
    }
    const archive_descriptor day = d.day, hour = d.hour, minute = d.minute;
    // The memory size is held in steps of 32 KB: a value of 4 prints as 128 KB.
    std::printf("memory: %u KB\n", units * 32u);
    std::printf("archive descriptors:\n");
    std::printf("  day archive:    %5u months, %-2s, headers at %u\n", day.count, units_text(day.units),
                day.start_address);
    std::printf("  hour archive:   %5u days,   %-2s, headers at %u\n", hour.count,
                units_text(hour.units), hour.start_address);
    std::printf("  minute archive: %5u hours,  %-2s, headers at %u\n", minute.count,
                units_text(minute.units), minute.start_address);

    // fillarc receives these buffers without their lengths, only with the descriptors. The sizes
    // must therefore come from the same d that is passed to it.
    std::vector<month_block> months(day.count);
    std::vector<day_block> days(hour.count);
    std::vector<hour_block> hours(minute.count);
    s5statd3_fillarc(slot, &d, months.data(), days.data(), hours.data());
    std::vector<period_date> dates;
    // Blocks that are not valid stay in the buffer and are skipped here. print_periods sets the
    // number of dates collected against the full count.
    for (const month_block& b : months)
        if (b.valid)
            dates.push_back({b.year, b.month, 1, 0});
    print_periods("day archive:", "months", day.count, std::move(dates), 2);
    // The vector was moved into the call above, which leaves its contents unspecified. clear makes
    // it empty again before it is reused.
    dates.clear();
    for (const day_block& b : days)
        if (b.valid)
            dates.push_back({b.year, b.month, b.day, 0});
    print_periods("hour archive:", "days", hour.count, std::move(dates), 3);
    dates.clear();
    for (const hour_block& b : hours)
        if (b.valid)
            dates.push_back({b.year, b.month, b.day, b.hour});
    print_periods("minute archive:", "hours", minute.count, std::move(dates), 4);
}

void print_events(uint8_t slot, bool service_area) {
    if (!service_area) {
        std::printf("events: none (the image has no service area)\n");
        return;
    }
    uint8_t position = 0, record[8], valid = 0;
    // This first read is made for the ring position. The value 255 marks a failed check and lies
    // outside the ring's 247 places.
    s5statd3_getarcrec_nest(slot, 0, &position, record, 8, &valid);
    if (position == 255) {
        std::printf("events: checksum error in the ring position\n");
        return;
    }
    int count = 0;
    for (int k = 0; k < 247; ++k) {
        // The index wraps at the end of the ring: from position 240, k = 10 gives 250 % 247 = 3.
        // Unused or damaged places do not stop the walk.
        s5statd3_getarcrec_nest(slot, uint16_t((position + k) % 247), &position, record, 8, &valid);
        count += valid;
    }
    std::printf("events: %d (ring position %u)\n", count, position);
}

struct info_args {
    std::string file, lang = "en";
};

void define(CLI::App& app, info_args& a) {
    app.add_option("file", a.file, "the archive file (\".ss5\" is added to a name without any dot)")->type_name("FILE");
    app.add_option("--lang", a.lang, "language of the library's messages (default en)")
        ->check(CLI::IsMember({"en", "ru"}));
}

// Loads the file into a slot, lets the print functions read from that slot and frees it at the
// end. Checksum errors found while printing are shown in the text and do not change the exit
// status.
int run_info(info_args& a) {
    // The file is not marked as required in the parser, so a missing name is caught here.
    if (a.file.empty()) throw usage_error("give one archive file");
    // Language and message printer are set before loading, so that messages raised by the load
    // already use them.
    s5_change_language(a.lang == "ru" ? 0 : 1);
    install_message_printer(false);
    uint8_t slot = tavlar::no_slot;
    if (!load_archive(a.file, slot))
        return 1;
    int32_t blocks = 0;
    uint8_t memory_size_code = 0, service_area = 0;
    // Called with no buffer and length 0, because only the block count, the size code and the
    // service area flag are wanted, not the image.
    s5_image_bytes(slot, nullptr, 0, &blocks, &memory_size_code, &service_area);
    std::printf("file: %s\n", a.file.c_str());
    std::printf("image: %d blocks, memory size code %u, service area %s\n", blocks, memory_size_code,
                service_area ? "yes" : "no");
    print_parameters(slot);
    print_archives(slot);
    print_events(slot, service_area != 0);
    // The slot is released only after the last print function, as each of them reads the archive
    // through it.
    s5_free_data(slot);
    return 0;
}

const subcommand_registrar info_command(cli_subcommand<info_args>(
    "info", "show what an archive file holds", define, run_info,
    "Prints the device parameters, the archive descriptors, the valid periods of\n"
    "each archive with their first and last dates, and the number of events."));

} // namespace
} // namespace s5tool
