// Shared pieces of the acquisition tests: a simulator mapped as COM1 and the
// text of a job's message.
#pragma once

#include "core_texts.h"
#include "job.h"
#include "link_target.h"
#include "meter_on_pty.h"

#include <string>

namespace acquire_test {

// English text of a report's message, "" without one.
inline std::string message_text(const tavlar::acquire::job_report& r) {
    if (!r.message)
        return "";
    return r.message->first_box(tavlar::builtin_texts(tavlar::language::english));
}

inline std::string text(tavlar::text_id id) { return tavlar::builtin_text(id, tavlar::language::english); }

inline const tavlar::text_source& english_texts() {
    static const tavlar::builtin_texts texts(tavlar::language::english);
    return texts;
}

// COM1 (the simulator) at a speed index.
inline tavlar::acquire::link_target at_speed(uint8_t speed_index) {
    tavlar::acquire::link_target t;
    t.speed_index = speed_index;
    return t;
}

} // namespace acquire_test
