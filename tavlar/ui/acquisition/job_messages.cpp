/*
 * Turns acquisition messages and errors into boxes in the viewer's language. Both show functions
 * build the first box from the message or error, derive its title and icon from the caption, and
 * open a second box only for a follow-up marked as separate. Texts are looked up at each call, so
 * a language change applies from the next box on, while the box titles are fixed.
 */
#include "job_messages.h"

#include "failure_advice.h"
#include "ui/common/message_box.h"
#include "base/strings.h"

namespace tavlar {
namespace {

language current_language() { return langid() == lang_english ? language::english : language::russian; }

QString caption_of(acquire::message_caption caption) {
    using acquire::message_caption;
    return caption == message_caption::error     ? QStringLiteral("ERROR")
           : caption == message_caption::notice3 ? QStringLiteral("!!!")
                                                 : QStringLiteral("!");
}

box_kind kind_of(acquire::message_caption caption) {
    return caption == acquire::message_caption::error ? box_kind::error : box_kind::information;
}

} // namespace

const text_source& acquisition_texts() {
    // Both tables are built on the first call and live until the program ends, so a returned
    // reference stays valid after a language change but still gives the old language.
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
    show_box(QString::fromStdString(m.first_box(acquisition_texts())), caption_of(m.caption), kind_of(m.caption));
    if (m.follow_up && m.follow_up_separate)
        show_box(QString::fromStdString(acquisition_texts().text(*m.follow_up)), caption_of(m.caption),
                 kind_of(m.caption));
}

QString failure_advice_lines(const acquire::session_error& error) {
    const std::string advice = acquire::failure_advice(error, current_language());
    return advice.empty() ? QString() : QLatin1Char('\n') + QString::fromStdString(advice);
}

void show_failure(const acquire::session_error& error) {
    // The port's own diagnosis stands for the message when the port did not open.
    const bool own_message = error.message && !error.port;
    // A port diagnosis is captioned as an error, whatever caption the message carries.
    const acquire::message_caption caption = own_message ? error.message->caption : acquire::message_caption::error;
    const QString text =
        QString::fromStdString(error.text(acquisition_texts(), current_language())) + failure_advice_lines(error);
    show_box(text, caption_of(caption), kind_of(caption));
    // Null when the port diagnosis took the message's place, which also suppresses the follow-up
    // box.
    const acquire::job_message* m = own_message ? &*error.message : nullptr;
    if (m && m->follow_up && m->follow_up_separate)
        show_box(QString::fromStdString(acquisition_texts().text(*m->follow_up)), caption_of(caption),
                 kind_of(caption));
}

} // namespace tavlar
