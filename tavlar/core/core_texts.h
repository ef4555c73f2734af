// Texts the core writes into tables and reports. The core asks for them by key
// through text_source; the windows pass a source backed by the viewer's own
// bilingual table, the command line the built-in one below.
#pragma once

#include <cstdint>
#include <string>

namespace tavlar {

enum class language : std::uint8_t { russian = 0, english = 1 };

enum class text_id {
    // archive kinds, as the template variables Arctip and arctip show them
    kind_minute_cap, kind_hour_cap, kind_day_cap,
    kind_minute, kind_hour, kind_day,
    abnormal_cap, abnormal_lower,
    serial_unknown,
    // table headings and notes
    head_date_time, head_date,
    head_v_delta_m3, head_v_delta_tons, head_v_total_m3, head_v_total_tons,
    head_q_m3, head_q_tons, head_histogram, head_notes,
    note_no_data,
    // template blocks
    prim_title,
    legend_minute_1, legend_minute_2, legend_minute_3,
    legend_hour_1, legend_hour_2, legend_hour_3,
    legend_day_1, legend_day_2, legend_day_3,
    prim_footer,
    qaverage_label, vtotal_label,
    unit_tons, unit_m3, unit_tons_per_hour, unit_m3_per_hour,
    // abnormal situations
    filter_power_off, filter_power_on, filter_sensors_off, filter_sensors_on, filter_time_set,
    filter_not_shown,
    event_power_off, event_power_on, event_sensors_off, event_sensors_on, event_time_set,
    event_unknown,
    ns_head_time, ns_head_event, ns_unknown_date,
    ns_total_power_off, ns_total_abnormal,
    duration_days, duration_hours, duration_minutes,
    // device parameters
    medium_water, medium_water_steam, medium_self_stream, medium_oil,
    // messages of the model build and the template loader
    msg_params_driver, msg_params_checksum, msg_descr_driver, msg_checksum_1, msg_checksum_2,
    msg_not_template, msg_too_large, msg_no_event_ring,
    // link states 0..13, in the order of the link status codes (link_state_text)
    link_no_communication, link_requesting, link_no_answer, link_connection_error, link_no_flash,
    link_setting_speed, link_speed_error, link_downloading, link_breaking, link_receive_error,
    link_done, link_erase_request, link_erase_request_error, link_erasing,
    // messages of the acquisition jobs
    acq_download_driver, acq_no_communication, acq_exchange_error, acq_checksum, acq_modbus_error,
    acq_address_mismatch, acq_frame_size, acq_flash_error, acq_wrong_type, acq_read_error,
    acq_connection_error, acq_driver_error, acq_config_read, acq_erase_driver, acq_config_not_written,
    acq_config_written, acq_clock_written, acq_erase_finished, acq_erase_processed,
    acq_clock_out_of_range, acq_erase_error, acq_erase_stopped, acq_carrier_no_entry,
    acq_line_lost, acq_erase_stalled, acq_erased_not_configured,
    count_ // keep last
};

// Where the core takes its language-dependent texts from.
class text_source {
public:
    virtual ~text_source() = default;
    // The text of a key in the source's language (UTF-8).
    virtual std::string text(text_id id) const = 0;
};

// The texts of the viewer's table for the keys above, in one language.
class builtin_texts final : public text_source {
public:
    explicit builtin_texts(language lang) : lang_(lang) {}
    std::string text(text_id id) const override;

private:
    language lang_;
};

// Number of link state texts; link status codes index them.
inline constexpr int link_state_count = 14;

// The key of the text of a link state 0..13 (others give link_no_communication).
text_id link_state_text(int state);

// The built-in text of a key in a language.
const char* builtin_text(text_id id, language lang);

} // namespace tavlar
