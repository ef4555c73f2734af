/*
 * Turns a list of template lines into the header, the footer and the table options of a report,
 * and loads such lists from disk. The lines are read in two passes: settings up to "#begin" go
 * into a variable table seeded with the built-in names, then the lines after it are expanded, into
 * the header before "#table" and into the footer after it. Built-in values are evaluated between
 * the passes, so the expander works on a finished table. The loader cuts, counts and checks the
 * lines of a file and hands back the standard template when it refuses one.
 */
#include "report_template.h"

#include "number_text.h"
#include "text_codec.h"

#include "surel_files/input_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tavlar {
namespace {

// The limit applies to names of settings. A longer name inside a text line is still read whole,
// finds no variable and expands to nothing.
constexpr std::size_t max_name_chars = 99;

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t name_length(std::string_view r) {
    std::size_t n = 0;
    while (n < r.size() && is_name_char(r[n])) ++n;
    return n;
}

enum class block_kind { none, prim, prim2, qaverage, vtotal };

// The whole rest of the line has to equal the keyword: "#prim " with a trailing blank is no block
// and expands as the variable prim, which is empty.
block_kind keyword(std::string_view s) {
    if (s == "#prim") return block_kind::prim;
    if (s == "#prim2") return block_kind::prim2;
    if (s == "#qaverage") return block_kind::qaverage;
    if (s == "#vtotal") return block_kind::vtotal;
    return block_kind::none;
}


// The day is not padded, the month is: 5, 3, 2024 gives "5.03.2024".
std::string date_text(int day, int month, int year) {
    return std::to_string(day) + "." + two_digits(month) + "." + std::to_string(year);
}

std::string time_text(int hour, int minute) {
    return std::to_string(hour) + ":" + two_digits(minute);
}

// The value a built-in variable takes when the template is prepared.
std::string builtin_value(std::string_view name, template_mode mode, const template_context& c) {
    // The context's texts pointer must be set, as it is dereferenced here for every name, even one
    // that needs no text.
    const text_source& t = *c.texts;
    const bool abnormal = mode == template_mode::abnormal;
    const report_period& p = c.period;
    if (name == "Arctip" || name == "arctip") {
        const bool cap = name == "Arctip";
        // Abnormal mode takes precedence over the archive kind, which is then not looked at.
        if (abnormal) return t.text(cap ? text_id::abnormal_cap : text_id::abnormal_lower);
        switch (c.kind) {
        case archive_kind::minute: return t.text(cap ? text_id::kind_minute_cap : text_id::kind_minute);
        case archive_kind::hour: return t.text(cap ? text_id::kind_hour_cap : text_id::kind_hour);
        default: return t.text(cap ? text_id::kind_day_cap : text_id::kind_day);
        }
    }
    if (name == "serial") return c.serial > 0 ? std::to_string(c.serial) : t.text(text_id::serial_unknown);
    if (name == "date_begin") return date_text(p.start_day, p.start_month, p.start_year);
    if (name == "time_begin") return time_text(p.start_hour, p.start_minute);
    if (name == "date_end") return date_text(p.end_day, p.end_month, p.end_year);
    if (name == "time_end") return time_text(p.end_hour, p.end_minute);
    if (name == "descript") return c.description;
    return {};
}

// The order matters: prepare addresses table_extended, table_v and table_q by the indexes 1, 2 and
// 3. Names without a value of their own, such as "begin" or "prim", still hold a place, so a
// setting line with such a name is ignored instead of creating a variable.
constexpr const char* builtin_names[] = {
    "template", "table_extended", "table_v", "table_q", "begin", "Arctip",
    "arctip",   "serial",         "date_begin", "time_begin", "date_end", "time_end",
    "table",    "prim",           "prim2",   "qaverage", "vtotal", "descript"};
static_assert(std::size(builtin_names) == 18);

bool is_settable_builtin(std::string_view name) {
    return name == "table_extended" || name == "table_v" || name == "table_q";
}

// Parses "#name=value"; false for any other line.
bool parse_setting(std::string_view line, std::string& name, std::string& value) {
    if (line.empty() || line[0] != '#') return false;
    const std::size_t n = name_length(line.substr(1));
    // For "#table_v=abs" n is 7 and line[8] is '=', which gives "table_v" and "abs". Nothing after
    // the '=' is a valid, empty value; a line that ends with the name, such as "#template", is no
    // setting.
    if (n == 0 || n > max_name_chars || 1 + n >= line.size() || line[1 + n] != '=') return false;
    name = std::string(line.substr(1, n));
    value = std::string(line.substr(2 + n));
    return true;
}

// Names stay unique in the table: a repeated setting replaces the earlier value, and one for a
// read-only built-in changes nothing.
void apply_setting(std::vector<template_variable>& vars, const std::string& name,
                   const std::string& value) {
    for (template_variable& v : vars) {
        if (v.name == name) {
            if (v.settable) v.value = utf8_cut(value, template_line_chars);
            return;
        }
    }
    // A full table takes no more names; the setting is dropped.
    if (vars.size() < template_max_variables)
        vars.push_back({name, utf8_cut(value, template_line_chars), true});
}

// Histogram width from table_extended: the leading decimal digits, low 8 bits.
int histogram_width(std::string_view value) {
    if (value.empty() || value[0] < '0' || value[0] > '9') return 0;
    unsigned w = 0;
    for (char c : value) {
        if (c < '0' || c > '9') break;
        // Masking at each step keeps the number from overflowing and gives the same low 8 bits as
        // masking once at the end. "300" goes 3, 30, 300 & 255 = 44; "256" ends at 0, which means
        // no histogram column.
        w = (w * 10 + static_cast<unsigned>(c - '0')) & 0xFFu;
    }
    return static_cast<int>(w);
}

// Keeps references to the context and the variables, so both must outlive it, and the variables
// must be final before the first line is expanded.
class expander {
public:
    expander(template_mode mode, const template_context& context,
             const std::vector<template_variable>& vars)
        : mode_(mode), c_(context), vars_(vars) {}

    // Expands one template line into the lines it stands for.
    void expand_line(std::string_view s, std::vector<std::string>& out) const {
        std::string o;
        block_kind block = block_kind::none;
        while (!s.empty()) {
            // Checked at the start of the line and again after each substituted name, but not
            // after plain text: in "Sum: #vtotal" the name is looked up as a variable and comes
            // out empty.
            block = keyword(s);
            if (block != block_kind::none) {
                // Abnormal reports have no blocks; the keyword line becomes one empty line there.
                if (mode_ == template_mode::abnormal) {
                    o.clear();
                    block = block_kind::none;
                }
                break;
            }
            const std::size_t hash = s.find('#');
            o.append(s.substr(0, hash));
            // Without a further '#' the append above has already taken the whole rest.
            if (hash == std::string_view::npos) break;
            std::string_view r = s.substr(hash + 1);
            const std::size_t n = name_length(r);
            // A '#' with no name after it is dropped. A substituted value is not scanned again, so
            // a '#' inside it is printed as it is.
            if (n > 0) o += value_of(r.substr(0, n));
            s = r.substr(n);
        }
        if (block == block_kind::none) {
            // Cut after substitution, because values can make a line longer than the template line
            // it came from.
            out.push_back(utf8_cut(o, template_line_chars));
        } else {
            append_block(block, out);
        }
    }

private:
    std::string value_of(std::string_view name) const {
        for (const template_variable& v : vars_)
            if (v.name == name) return v.value;
        // An unknown name expands to nothing rather than staying visible in the report.
        return {};
    }

    // The block stands in place of the whole line; text gathered before the keyword is not passed
    // on.
    void append_block(block_kind block, std::vector<std::string>& out) const {
        const text_source& t = *c_.texts;
        switch (block) {
        case block_kind::prim:
        case block_kind::prim2: {
            out.push_back(t.text(text_id::prim_title));
            // The three legend lines are reached by adding 0 to 2 to the first identifier, so the
            // legend entries of each kind must stay consecutive in text_id. Kinds other than
            // minute and hour use the day legend.
            const int first = c_.kind == archive_kind::minute ? static_cast<int>(text_id::legend_minute_1)
                              : c_.kind == archive_kind::hour ? static_cast<int>(text_id::legend_hour_1)
                                                              : static_cast<int>(text_id::legend_day_1);
            for (int i = 0; i < 3; ++i) out.push_back(t.text(static_cast<text_id>(first + i)));
            // The footer is the only difference between the two blocks: prim gives five lines,
            // prim2 four.
            if (block == block_kind::prim) out.push_back(t.text(text_id::prim_footer));
            break;
        }
        case block_kind::vtotal:
            out.push_back(t.text(text_id::vtotal_label) + total_text());
            break;
        case block_kind::qaverage:
            out.push_back(t.text(text_id::qaverage_label) + average_text());
            break;
        case block_kind::none:
            break;
        }
    }

    std::string total_text() const {
        const report_totals& r = c_.totals;
        // A negative first value, the default of report_totals, means there is no reading; the
        // result is then "0" without a unit.
        if (r.first_value < 0) return "0";
        // Widened before subtracting, so the difference is not rounded to float again. Readings of
        // 1200.5 and 1350.75 give 150.25.
        const double total = static_cast<double>(r.last_value) - static_cast<double>(r.first_value);
        return fixed_point_text(total, 2) + " " +
               c_.texts->text(c_.mass_units ? text_id::unit_tons : text_id::unit_m3);
    }

    std::string average_text() const {
        const report_totals& r = c_.totals;
        const double span = r.last_time - r.first_time;
        // Equal or reversed times are caught here, which also keeps the division below from
        // dividing by zero.
        if (r.first_value < 0 || span <= 0) return "0";
        const double total = static_cast<double>(r.last_value) - static_cast<double>(r.first_value);
        // Times count in days, so the factor 24 turns the span into hours: 12 units over 0.5 days
        // are 12 / (0.5 * 24) = 1 per hour.
        return fixed_point_text(total / (span * 24.0), 2) + " " +
               c_.texts->text(c_.mass_units ? text_id::unit_tons_per_hour : text_id::unit_m3_per_hour);
    }

    template_mode mode_;
    const template_context& c_;
    const std::vector<template_variable>& vars_;
};

// Splits file bytes into lines ending in LF, CR LF or CR.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            lines.push_back(std::move(cur));
            // A moved-from string has an unspecified content, so it is cleared before it is filled
            // again.
            cur.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line after each
            // line.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += ch;
        }
    }
    // A last line without a line end still counts, while a line end at the very end of the text
    // adds no empty line.
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

} // namespace

// The settings here equal the defaults that prepare starts from, so the two should be changed
// together.
std::vector<std::string> standard_template_lines() {
    return {
        "#template",
        "#table_extended=50",
        "#table_v=abs",
        "#table_q=no",
        "#begin",
        "#Arctip архив стационарного расходомера \"Сурел-5\"",
        "Серийный номер прибора: #serial",
        "Описание прибора: #descript",
        "",
        "Начало отчетного периода: #date_begin, #time_begin",
        "Окончание отчетного периода: #date_end, #time_end",
        "",
        "#table",
        "#vtotal",
        "",
        "#prim",
    };
}

report_template::report_template() : lines_(standard_template_lines()) {}

report_template::report_template(std::vector<std::string> lines) : lines_(std::move(lines)) {}

// The steps depend on their order: defaults, then settings, then built-in values and options, and
// only then the expansion that reads them all.
prepared_template report_template::prepare(template_mode mode, const template_context& context) const {
    prepared_template out;
    std::vector<template_variable>& vars = out.variables;
    for (const char* name : builtin_names) vars.push_back({name, "", is_settable_builtin(name)});
    // These indexes are positions in builtin_names, whose entries have just been added in order.
    vars[1].value = "50"; // table_extended
    vars[2].value = "abs"; // table_v
    vars[3].value = "no"; // table_q

    std::size_t begin = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // The first "#begin" ends the settings; a "#name=value" line after it is expanded as text.
        // Lines before it that are not settings are passed over.
        if (lines_[i] == "#begin") {
            begin = i;
            break;
        }
        std::string name, value;
        if (parse_setting(lines_[i], name, value)) apply_setting(vars, name, value);
    }

    // Only the leading built-in entries are evaluated; names added by settings follow them and
    // keep their values.
    for (std::size_t i = 0; i < std::size(builtin_names); ++i) {
        template_variable& v = vars[i];
        if (!v.settable) v.value = builtin_value(v.name, mode, context);
    }
    out.options.histogram_width = histogram_width(vars[1].value);
    // The match is exact, so a value other than "abs" or "delta", an empty one included, leaves
    // the column out.
    out.options.v_mode = vars[2].value == "abs"     ? v_column_mode::abs
                         : vars[2].value == "delta" ? v_column_mode::delta
                                                    : v_column_mode::none;
    out.options.q_column = vars[3].value == "yes";

    // Without "#begin" the header and footer stay empty, but the options and variables are already
    // filled in.
    if (begin == lines_.size()) return out;

    const expander ex(mode, context, vars);
    std::size_t i = begin + 1;
    for (; i < lines_.size(); ++i) {
        if (lines_[i] == "#table") {
            out.table_found = true;
            break;
        }
        ex.expand_line(lines_[i], out.header);
    }
    if (mode == template_mode::abnormal) {
        const text_source& t = *context.texts;
        for (int k = 0; k < 5; ++k) {
            // One line is added for each kind whose bit is cleared: a filter of 0x1D lacks bit 1
            // and gives the line for filter_power_off + 1. The five filter texts must therefore
            // stay consecutive in text_id.
            if (context.event_filter & (1u << k)) continue;
            const auto filter = static_cast<text_id>(static_cast<int>(text_id::filter_power_off) + k);
            out.header.push_back(t.text(filter) + ":" + t.text(text_id::filter_not_shown));
        }
        out.header.emplace_back();
    }
    // i still points at the "#table" line, hence the increment first. Without that line everything
    // has gone to the header and the footer stays empty.
    if (out.table_found)
        for (++i; i < lines_.size(); ++i) ex.expand_line(lines_[i], out.footer);
    return out;
}

template_load_result load_template_file(const std::string& path) {
    template_load_result result;
    std::string bytes;
    try {
        // A template is text of at most 500 lines; a pipe, a device or a huge
        // file is refused at once instead of hanging or filling the memory.
        bytes = surel::files::read_file_text(path, template_max_bytes);
    } catch (const surel::files::file_error& e) {
        // Size is told apart from other failures because it counts as a refusal: the standard
        // template is returned, whereas the branch below leaves loaded empty.
        if (e.error_number() == EFBIG) {
            result.error = template_load_error::too_large;
            result.loaded = report_template();
            return result;
        }
        result.error = template_load_error::cannot_open;
        result.detail = e.error_number() == EINVAL ? "not a regular file" : std::strerror(e.error_number());
        return result;
    }
    // Removed before the lines are split, as the first line would not equal "#template" with the
    // mark in front.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3); // editors' byte-order mark
    // The decision covers the whole file: a single malformed sequence makes all of it be read as
    // Windows-1251.
    const std::string text = is_valid_utf8(bytes) ? bytes : cp1251_to_utf8(bytes);

    std::vector<std::string> lines;
    for (std::string& line : split_lines(text)) {
        lines.push_back(utf8_cut(line, template_line_chars));
        if (lines.size() == 1 && lines[0] != "#template") {
            result.error = template_load_error::not_template;
            break;
        }
        // Checked after adding, so 499 lines pass and the 500th is refused.
        if (lines.size() > template_max_lines) {
            result.error = template_load_error::too_large;
            break;
        }
    }
    result.loaded = result.error == template_load_error::none ? report_template(std::move(lines))
                                                              : report_template();
    return result;
}

// Values other than too_large share one key; for cannot_open the reason is in the result's detail
// text.
text_id template_error_text(template_load_error error) {
    return error == template_load_error::too_large ? text_id::msg_too_large : text_id::msg_not_template;
}

} // namespace tavlar
