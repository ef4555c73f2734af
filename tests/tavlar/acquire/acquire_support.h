// Shared pieces of the acquisition tests: a simulator mapped as COM1 and the
// text of a job's message.
#pragma once

#include "core_texts.h"
#include "job.h"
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

} // namespace acquire_test
