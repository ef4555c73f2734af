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
    if (session.error())
        show_failure(*session.error());
}

} // namespace tavlar
