// The viewer's acquisition session and the descriptors the tuning page edits:
// one instance each for the whole run. Every meter window drives its
// operations through the session and observes it; the held archive belongs
// to the document, which takes each downloaded image from the session.
#pragma once

#include "acquisition_session.h"
#include "arc_config.h"

#include <QString>

namespace tavlar {

// The session of the run.
acquire::acquisition_session& viewer_session();

// The editable descriptors behind the "Tuning of archives" page.
acquire::tarcdescr_i& editable_descriptors();

// The text of a session error in the viewer's language.
QString session_error_text(const acquire::session_error& error);

// The text of a failed carrier read or clear: "Error of connection", the
// port's diagnosis when the port did not open, then what to check.
QString carrier_failure_text(const acquire::acquisition_session& session);

// Shows the last operation's failure in one box (its message, or the port's
// diagnosis when the port did not open, or the link state of a direct line
// that failed, followed by what to check), if any.
void show_session_error(const acquire::acquisition_session& session);

} // namespace tavlar
