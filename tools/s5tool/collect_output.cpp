/*
 * Turns the outcomes of a collecting run into text or JSON. One function words a single meter's
 * outcome, another lays all outcomes out as a table closed by a count and the failed addresses,
 * and a third builds one document from the run's settings and the same outcomes. They only read
 * their arguments and return the result, so printing is left to the caller and no order of calls
 * is needed. A serial of zero or less counts as unknown in all three.
 */
#include "collect_output.h"

#include <cmath>
#include <cstdio>

namespace s5tool {

using tavlar::fleet::meter_outcome;

namespace {

std::string serial_text(const meter_outcome& m) { return m.serial > 0 ? std::to_string(m.serial) : "-"; }

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// Keeps three decimals, so 12.34567 becomes 12.346 in the JSON.
double rounded(double s) { return std::round(s * 1000.0) / 1000.0; }

} // namespace

// read and ok are judged separately: a meter that was read but failed afterwards shows its counts
// and the failure. One that was not read shows only the seconds, with the serial if it is known.
std::string meter_line(const meter_outcome& m) {
    std::string line = "address " + std::to_string(m.address) + ": ";
    if (m.read)
        line += "serial " + serial_text(m) + ", " + std::to_string(m.frames) + " frames, " +
                std::to_string(m.readings_new) + " new readings, " + std::to_string(m.conflicts) + " conflicts, " +
                seconds_text(m.line_seconds) + " s";
    else
        line += (m.serial > 0 ? "serial " + serial_text(m) + ", " : std::string()) + seconds_text(m.line_seconds) + " s";
    if (!m.ok) line += ", FAILED after " + std::to_string(m.attempts) + " attempt(s): " + m.error;
    return line;
}

std::vector<std::string> summary_lines(const std::vector<meter_outcome>& meters) {
    std::vector<std::string> lines;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%7s %9s %7s %9s %9s %8s  %s", "address", "serial", "frames", "new", "conflicts",
                  "seconds", "result");
    lines.emplace_back(buf);
    std::string failed;
    int ok = 0;
    for (const meter_outcome& m : meters) {
        // The widths repeat those of the heading above; change both together or the columns drift
        // apart.
        std::snprintf(buf, sizeof buf, "%7d %9s %7d %9lld %9lld %8s  ", m.address, serial_text(m).c_str(), m.frames,
                      static_cast<long long>(m.readings_new), static_cast<long long>(m.conflicts),
                      seconds_text(m.line_seconds).c_str());
        // The error text is joined as a string outside buf, so a long message is not cut at the
        // buffer's size.
        lines.push_back(buf + (m.ok ? std::string("ok") : "failed: " + m.error));
        if (m.ok)
            ++ok;
        else
            failed += (failed.empty() ? "" : ", ") + std::to_string(m.address);
    }
    // With three meters of which address 7 failed, this reads "2 of 3 meters read and merged;
    // failed addresses: 7".
    lines.push_back(std::to_string(ok) + " of " + std::to_string(meters.size()) + " meters read and merged" +
                    (failed.empty() ? std::string() : "; failed addresses: " + failed));
    return lines;
}

nlohmann::ordered_json collect_json(const collect_report& run, const std::vector<meter_outcome>& meters) {
    nlohmann::ordered_json doc;
    // An empty device becomes null instead of an empty string; a default-made JSON value is null.
    doc["line"] = {{"port", run.port}, {"device", run.device.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(run.device)},
                   {"speed", run.speed}};
    doc["history"] = run.history;
    // list refers into doc, and an ordered_json object keeps its members in a vector, so adding
    // another key to doc can invalidate it. The failed addresses are therefore gathered in an
    // array of their own and added after the loop, when list is no longer used.
    auto& list = doc["meters"] = nlohmann::ordered_json::array();
    auto failed = nlohmann::ordered_json::array();
    for (const meter_outcome& m : meters) {
        nlohmann::ordered_json j;
        j["address"] = m.address;
        j["serial"] = m.serial > 0 ? nlohmann::ordered_json(m.serial) : nlohmann::ordered_json();
        j["ok"] = m.ok;
        // "error" and, below, "file" exist only when there is something to tell, so a reader must
        // allow for their absence; an unknown serial, in contrast, is present as null.
        if (!m.ok) j["error"] = m.error;
        j["attempts"] = m.attempts;
        j["frames"] = m.frames;
        j["new"] = m.readings_new;
        j["conflicts"] = m.conflicts;
        j["events"] = m.events_new;
        j["seconds"] = rounded(m.line_seconds);
        j["own_seconds"] = rounded(m.own_seconds);
        j["time"] = m.read_at;
        if (!m.kept_file.empty()) j["file"] = m.kept_file;
        list.push_back(std::move(j));
        if (!m.ok) failed.push_back(m.address);
    }
    doc["failed"] = failed;
    // Without a broker the document has no "mqtt" member at all. With one, an error that is
    // present means publishing failed: "ok" is false and the text is added, while the published
    // count is given either way.
    if (run.broker) {
        doc["mqtt"] = {{"broker", *run.broker},
                       {"ok", !run.mqtt_error},
                       {"published", run.published}};
        if (run.mqtt_error) doc["mqtt"]["error"] = *run.mqtt_error;
    }
    return doc;
}

} // namespace s5tool
