#include "acq_state.h"

#include "base/strings.h"
#include "job_messages.h"
#include "ui/common/message_box.h"

namespace tavlar {

acquire::acquisition_session& viewer_session() {
    static acquire::acquisition_session session;
    return session;
}

acquire::tarcdescr_i& editable_descriptors() {
    static acquire::tarcdescr_i d;
    return d;
}

QString session_error_text(const acquire::session_error& error) {
    const language lang = langid() == lang_english ? language::english : language::russian;
    return QString::fromStdString(error.text(acquisition_texts(), lang));
}

void show_session_error(const acquire::acquisition_session& session) {
    const auto& error = session.error();
    if (!error)
        return;
    if (error->message && !error->port) {
        acquire::job_report r;
        r.phase = acquire::job_phase::failed;
        r.message = error->message;
        show_job_message(r);
        return;
    }
    // A port that did not open, a busy line, or a failure the state field shows.
    if (error->port || error->refused_busy)
        show_box(session_error_text(*error), QStringLiteral("ERROR"), box_kind::error);
}

} // namespace tavlar
