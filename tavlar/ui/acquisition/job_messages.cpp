#include "job_messages.h"

#include "ui/common/message_box.h"
#include "base/strings.h"

namespace tavlar {

const text_source& acquisition_texts() {
    static const builtin_texts russian(language::russian), english(language::english);
    if (langid() == lang_english)
        return english;
    return russian;
}

QString link_state_qtext(int state) {
    return QString::fromStdString(acquisition_texts().text(link_state_text(state))).left(40);
}

void show_job_message(const acquire::job_report& report) {
    if (!report.message)
        return;
    const acquire::job_message& m = *report.message;
    using acquire::message_caption;
    const QString caption = m.caption == message_caption::error     ? QStringLiteral("ERROR")
                            : m.caption == message_caption::notice3 ? QStringLiteral("!!!")
                                                                    : QStringLiteral("!");
    const box_kind kind = m.caption == message_caption::error ? box_kind::error : box_kind::information;
    show_box(QString::fromStdString(m.first_box(acquisition_texts())), caption, kind);
    if (m.follow_up && m.follow_up_separate)
        show_box(QString::fromStdString(acquisition_texts().text(*m.follow_up)), caption, kind);
}

} // namespace tavlar
