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
    msg_not_template, msg_too_large,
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

// The built-in text of a key in a language.
const char* builtin_text(text_id id, language lang);

} // namespace tavlar
