/*
 * Holds the run's single session and editable descriptors, each built on first use, and turns
 * session errors into text in the current language, with Russian for anything but English.
 */
#include "acq_state.h"

#include "base/strings.h"
#include "job_messages.h"
#include "ui/common/qtext.h"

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

QString carrier_failure_text(const acquire::acquisition_session& session) {
    QString text = qtext(1217);
    if (const auto& error = session.error()) {
        // Only a port failure adds its own diagnosis; other errors go straight from the general
        // line to the advice. Without a recorded error the general line stands alone.
        if (error->port)
            text += QStringLiteral("\r\n") + session_error_text(*error);
        text += failure_advice_lines(*error);
    }
    return text;
}

void show_session_error(const acquire::acquisition_session& session) {
    if (session.error())
        show_failure(*session.error());
}

} // namespace tavlar
