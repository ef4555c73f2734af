/*
 * Resolves a text key to a string in two steps: the key picks a row number from a fixed table, and
 * viewer_text_row turns that number into a row holding an English and a Russian text. The table is
 * indexed by key at compile time, so a lookup needs no search and the order of the rows is free.
 * Link status codes are turned into keys first and then take the same path. A lookup that finds no
 * row gives an empty string, not null, and builtin_texts relies on that when it copies the result
 * into a std::string.
 */
#include "core_texts.h"

#include "base/strings.h"

#include <array>

namespace tavlar {
namespace {

// Each key names the row of the viewer's text table that holds its texts, so
// the core and the windows can never show two versions of one text.
struct entry {
    text_id id;
    // Row number handed to viewer_text_row. It need not be unique: 309 serves both
    // msg_params_checksum and acq_checksum.
    int32_t table_id;
};

constexpr entry table[] = {
    {text_id::kind_minute_cap, 633},
    {text_id::kind_hour_cap, 634},
    {text_id::kind_day_cap, 635},
    {text_id::kind_minute, 630},
    {text_id::kind_hour, 631},
    {text_id::kind_day, 632},
    {text_id::abnormal_cap, 636},
    {text_id::abnormal_lower, 637},
    {text_id::serial_unknown, 157},
    {text_id::head_date_time, 1150},
    {text_id::head_date, 1151},
    {text_id::head_v_delta_m3, 1153},
    {text_id::head_v_delta_tons, 1154},
    {text_id::head_v_total_m3, 1152},
    {text_id::head_v_total_tons, 1155},
    {text_id::head_q_m3, 1156},
    {text_id::head_q_tons, 1157},
    {text_id::head_histogram, 1158},
    {text_id::head_notes, 1159},
    {text_id::note_no_data, 718},
    {text_id::prim_title, 1161},
    {text_id::legend_minute_1, 1162},
    {text_id::legend_minute_2, 1163},
    {text_id::legend_minute_3, 1164},
    {text_id::legend_hour_1, 1165},
    {text_id::legend_hour_2, 1166},
    {text_id::legend_hour_3, 1167},
    {text_id::legend_day_1, 1168},
    {text_id::legend_day_2, 1169},
    {text_id::legend_day_3, 1170},
    {text_id::prim_footer, 1171},
    {text_id::qaverage_label, 750},
    {text_id::vtotal_label, 751},
    {text_id::unit_tons, 146},
    {text_id::unit_m3, 145},
    {text_id::unit_tons_per_hour, 147},
    {text_id::unit_m3_per_hour, 950},
    {text_id::filter_power_off, 652},
    {text_id::filter_power_on, 653},
    {text_id::filter_sensors_off, 654},
    {text_id::filter_sensors_on, 655},
    {text_id::filter_time_set, 656},
    {text_id::filter_not_shown, 662},
    {text_id::event_power_off, 502},
    {text_id::event_power_on, 503},
    {text_id::event_sensors_off, 504},
    {text_id::event_sensors_on, 505},
    {text_id::event_time_set, 506},
    {text_id::event_unknown, 507},
    {text_id::ns_head_time, 663},
    {text_id::ns_head_event, 664},
    {text_id::ns_unknown_date, 511},
    {text_id::ns_total_power_off, 660},
    {text_id::ns_total_abnormal, 661},
    {text_id::duration_days, 512},
    {text_id::duration_hours, 513},
    {text_id::duration_minutes, 519},
    {text_id::medium_water, 627},
    {text_id::medium_water_steam, 628},
    {text_id::medium_self_stream, 629},
    {text_id::medium_oil, 638},
    {text_id::msg_params_driver, 332},
    {text_id::msg_params_checksum, 309},
    {text_id::msg_descr_driver, 333},
    {text_id::msg_checksum_1, 810},
    {text_id::msg_checksum_2, 809},
    {text_id::msg_not_template, 335},
    {text_id::msg_too_large, 336},
    {text_id::msg_no_event_ring, 2450},
    {text_id::link_no_communication, 350},
    {text_id::link_requesting, 351},
    {text_id::link_no_answer, 352},
    {text_id::link_connection_error, 353},
    {text_id::link_no_flash, 354},
    {text_id::link_setting_speed, 355},
    {text_id::link_speed_error, 356},
    {text_id::link_downloading, 357},
    {text_id::link_breaking, 358},
    {text_id::link_receive_error, 359},
    {text_id::link_done, 360},
    {text_id::link_erase_request, 361},
    {text_id::link_erase_request_error, 362},
    {text_id::link_erasing, 363},
    {text_id::acq_download_driver, 304},
    {text_id::acq_no_communication, 307},
    {text_id::acq_exchange_error, 308},
    {text_id::acq_checksum, 309},
    {text_id::acq_modbus_error, 310},
    {text_id::acq_address_mismatch, 311},
    {text_id::acq_frame_size, 312},
    {text_id::acq_flash_error, 313},
    {text_id::acq_wrong_type, 314},
    {text_id::acq_read_error, 315},
    {text_id::acq_connection_error, 316},
    {text_id::acq_driver_error, 318},
    {text_id::acq_config_read, 319},
    {text_id::acq_erase_driver, 324},
    {text_id::acq_config_not_written, 326},
    {text_id::acq_config_written, 327},
    {text_id::acq_clock_written, 329},
    {text_id::acq_erase_finished, 452},
    {text_id::acq_erase_processed, 451},
    {text_id::acq_clock_out_of_range, 2300},
    {text_id::acq_erase_error, 454},
    {text_id::acq_erase_stopped, 2301},
    {text_id::acq_carrier_no_entry, 2306},
    {text_id::acq_line_lost, 2307},
    {text_id::acq_erase_stalled, 2427},
    {text_id::acq_erased_not_configured, 2428},
};

// count_ stands last in the enum and the keys are numbered from 0 without gaps, so its value is
// the number of keys.
constexpr std::size_t key_count = static_cast<std::size_t>(text_id::count_);
// A key added to text_id without a row here changes one count but not the other and stops the
// build.
static_assert(std::size(table) == key_count, "every key has exactly one entry");

// The table indexed by key; built once, checked to be complete.
constexpr std::array<const entry*, key_count> by_key = [] {
    // Value-initialised, so a slot that gets no row stays null, which builtin_text tests for.
    std::array<const entry*, key_count> a{};
    for (const entry& e : table) a[static_cast<std::size_t>(e.id)] = &e;
    return a;
}();

} // namespace

// Adds the status code to the first link key, so the 14 link keys must stay together in text_id
// and in status order. State 7, for example, lands on link_downloading, whose row is 357.
text_id link_state_text(int state) {
    // Without the upper bound, state 14 would run on into the next group of the enum and give
    // acq_download_driver.
    if (state < 0 || state >= link_state_count) return text_id::link_no_communication;
    return static_cast<text_id>(static_cast<int>(text_id::link_no_communication) + state);
}

// The result points at the text of the row itself; no copy is made here.
const char* builtin_text(text_id id, language lang) {
    const auto i = static_cast<std::size_t>(id);
    // The range test comes first because it guards the array access; it also catches count_, which
    // equals key_count.
    if (i >= key_count || by_key[i] == nullptr) return "";
    const text_entry* row = viewer_text_row(by_key[i]->table_id);
    if (row == nullptr) return "";
    // Any language value other than english selects the Russian text.
    return lang == language::english ? row->en : row->ru;
}

// Building a std::string from a null pointer is undefined, so builtin_text has to keep answering
// "" for a failed lookup.
std::string builtin_texts::text(text_id id) const { return builtin_text(id, lang_); }

} // namespace tavlar
