// Showing a job's message in the viewer: one box (two for a write whose
// descriptors did not go through) with the caption the message asks for.
#pragma once

#include "acquisition_session.h"
#include "job.h"

#include <QString>

namespace tavlar {

// The texts of the acquisition jobs in the viewer's current language.
const text_source& acquisition_texts();

// The link state text of a code in the current language, at most 40 characters.
QString link_state_qtext(int state);

// Shows the message of an ended job, if any.
void show_job_message(const acquire::job_report& report);

// The lines after a failure's own text (what it means, where, what to
// check), each after a line break; empty when there is nothing to add.
QString failure_advice_lines(const acquire::session_error& error);

// The box of a failed or refused operation: its own text first, then what
// it means, where the meter was asked and what to check there.
void show_failure(const acquire::session_error& error);

} // namespace tavlar
