// Report templates: the settings, header and footer lines around a report's
// table, with "#name" substitutions and the keyword blocks.
#pragma once

#include "archive_kind.h"
#include "core_texts.h"
#include "date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlar {

enum class template_mode { table, abnormal };

// What the V column of the table shows.
enum class v_column_mode { none, delta, abs };

// Table columns chosen by the template settings.
struct table_options {
    v_column_mode v_mode = v_column_mode::abs;
    bool q_column = false;
    int histogram_width = 50; // 0: no histogram column
};

// First and last reading of the last table build, for "#vtotal" and "#qaverage".
struct report_totals {
    float first_value = -1.0f;
    double first_time = 0.0;
    float last_value = -1.0f;
    double last_time = 0.0;
};

// Event filter bits of the abnormal-situations view (bit n shows kind n, n = 0..4).
constexpr std::uint8_t all_event_kinds = 0x1F;

// Everything the variables and blocks of a template are evaluated from.
struct template_context {
    const text_source* texts = nullptr;
    archive_kind kind = archive_kind::hour;
    std::int32_t serial = -1;
    report_period period;
    std::string description;
    bool mass_units = false;
    report_totals totals;
    std::uint8_t event_filter = all_event_kinds; // read in abnormal mode only
};

struct template_variable {
    std::string name;
    std::string value;
    bool settable = false;
};

// Result of preparing a template for one report.
struct prepared_template {
    std::vector<std::string> header;
    std::vector<std::string> footer;
    bool table_found = false;
    table_options options;
    std::vector<template_variable> variables; // after evaluation, in table order
};

// Limits of templates: lines and values are cut to this many characters.
constexpr std::size_t template_line_chars = 255;
constexpr std::size_t template_max_lines = 499;
// Largest template file read: every line at its longest in 4-byte characters,
// with room for line ends. A larger file is refused unread.
constexpr std::size_t template_max_bytes = (template_max_lines + 1) * (template_line_chars * 4 + 2);
constexpr std::size_t template_max_variables = 501;

// The lines of the built-in standard template.
std::vector<std::string> standard_template_lines();

// A template: its lines, prepared on demand for a report.
class report_template {
public:
    // The built-in standard template.
    report_template();
    // A template of the given lines (already cut and counted by the loader).
    explicit report_template(std::vector<std::string> lines);

    // The template's lines as loaded.
    const std::vector<std::string>& lines() const { return lines_; }
    // Evaluates the variables and expands header and footer lines for one report.
    prepared_template prepare(template_mode mode, const template_context& context) const;

private:
    std::vector<std::string> lines_;
};

// Why a template file was not taken.
enum class template_load_error { none, cannot_open, not_template, too_large };

struct template_load_result {
    template_load_error error = template_load_error::none;
    // The template to use from now on: the file's, or the standard one after a
    // refusal; empty when the file could not be read (the current one stays).
    std::optional<report_template> loaded;
    std::string detail; // system error text for cannot_open
};

// Reads a template file (UTF-8, or Windows-1251 when it is not valid UTF-8).
template_load_result load_template_file(const std::string& path);

// The message key of a refusal (not_template, too_large).
text_id template_error_text(template_load_error error);

} // namespace tavlar
