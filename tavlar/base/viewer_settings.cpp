/*
 * Moves the viewer's settings between the settings key and a struct of optional fields. Reading
 * turns a missing, mistyped or out-of-range value into an empty field, and writing skips empty
 * fields, so a struct with few fields set changes only those values. Neither direction creates the
 * key: both stop when it does not exist.
 */
#include "viewer_settings.h"

#include "settings_store.h"

#include <charconv>

namespace tavlar {
namespace {

using settings::reg_key;

// Opened without create, so a missing key stays missing and the callers can report it.
std::optional<reg_key> open_key() { return reg_key::open(settings::hive::local_machine, settings::settings_key); }

// An integer value within [low, high]; anything else counts as absent.
std::optional<int32_t> read_choice(const reg_key& key, const char* name, int32_t low, int32_t high) {
    // A value stored as a string also comes back empty here.
    const auto value = key.read_integer(name);
    if (value && *value >= low && *value <= high)
        return value;
    return std::nullopt;
}

// "dial_nabtype" is a decimal text of 0..255.
std::optional<uint8_t> read_byte_text(const reg_key& key, const char* name) {
    const auto text = key.read_string(name);
    if (!text)
        return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, ec] = std::from_chars(text->data(), end, value);
    // The whole text has to be the number: "12" passes, while "", "12x", " 12" and "256" are
    // refused. Parsing into an int lets 256 be seen as too large before the cast to a byte.
    if (ec != std::errc() || stop != end || value < 0 || value > 255)
        return std::nullopt;
    return uint8_t(value);
}

} // namespace

std::optional<viewer_settings> read_viewer_settings() {
    const auto key = open_key();
    if (!key)
        return std::nullopt;
    viewer_settings s;
    // Any number but 1 has always meant Russian.
    s.langid = key->read_integer("langid");
    // Any non-zero number reads as true; writing puts back 1 or 0.
    if (const auto needed = key->read_integer("nastr_needed"))
        s.nastr_needed = *needed != 0;
    s.arcdir = key->read_string("arcdir");
    s.arcfile_default = read_choice(*key, "arcfile_default", 0, 1);
    s.xls_report_style = read_choice(*key, "xls_report_style", 0, 1);
    s.report_type_default = read_choice(*key, "report_type_default", 0, 2);
    s.speed = key->read_string("speed");
    s.comport = key->read_string("comport");
    s.dial_nabtype = read_byte_text(*key, "dial_nabtype");
    s.modem_initstr = key->read_string("modem_initstr");
    s.window_geometry = key->read_string("window_geometry");
    s.params_geometry = key->read_string("params_geometry");
    if (const auto closed = key->read_integer("params_closed"))
        s.params_closed = *closed != 0;
    return s;
}

bool write_viewer_settings(const viewer_settings& s) {
    auto key = open_key();
    if (!key)
        return false;
    // An empty string that is set is still written; only an unset field is skipped.
    const auto text = [&](const char* name, const std::optional<std::string>& v) {
        if (v)
            key->write_string(name, *v);
    };
    const auto number = [&](const char* name, const std::optional<int32_t>& v) {
        if (v)
            key->write_integer(name, *v);
    };
    // Each write goes to the hive file on its own, so when one throws, the fields before it are
    // already stored.
    number("langid", s.langid);
    if (s.nastr_needed)
        key->write_integer("nastr_needed", *s.nastr_needed ? 1 : 0);
    text("arcdir", s.arcdir);
    number("arcfile_default", s.arcfile_default);
    number("xls_report_style", s.xls_report_style);
    number("report_type_default", s.report_type_default);
    text("speed", s.speed);
    text("comport", s.comport);
    if (s.dial_nabtype)
        key->write_string("dial_nabtype", std::to_string(*s.dial_nabtype));
    text("modem_initstr", s.modem_initstr);
    text("window_geometry", s.window_geometry);
    text("params_geometry", s.params_geometry);
    if (s.params_closed)
        key->write_integer("params_closed", *s.params_closed ? 1 : 0);
    return true;
}

// The result holds only what is lacking, so passing it to write_viewer_settings leaves values
// already present untouched. An empty but present text counts as present.
viewer_settings missing_line_defaults(const viewer_settings& read) {
    viewer_settings defaults;
    if (!read.speed)
        defaults.speed = default_speed;
    if (!read.comport)
        defaults.comport = default_comport;
    return defaults;
}

} // namespace tavlar
