// Reading the archive carrier's list and clearing the carrier, as jobs: the
// carrier commands are synchronous and take seconds at 2400 bit/s, so a front
// end polls the job (through the session) instead of waiting on it. Also the
// header and list lines the carrier panel shows.
#pragma once

#include "job.h"
#include "link_target.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

namespace acquire {

// Reads the header, then entries 0 .. count-1, checking for a cancel between
// entries; percent follows the entries read. *list holds what was read (a
// part on a failure) once the job has ended.
std::unique_ptr<job> make_carrier_list_read(const link_target& target, std::shared_ptr<carrier_list> list);

// Clears the carrier; fails with "Error of connection" when the carrier did
// not confirm.
std::unique_ptr<job> make_carrier_clear(const link_target& target);

} // namespace acquire

// "Версия: 2; Файлов: 4; Свободно: 2071552 байт" in the current language.
std::string carrier_header_line(const carrier_header& header);
// "Прибор: 1234; Дата: 5.03, 9:07; Тип: архив стационара V3" in the current language.
std::string carrier_item_line(const carrier_item& item);

} // namespace tavlar
