// Texts of the table as QString for the windows.
#pragma once

#include "base/strings.h"

#include <QString>

namespace tavlar {

// Text of an id in the current language.
inline QString qtext(int32_t id) {
    std::string_view t = lang_text(id);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Text of an id in a given language.
inline QString qtext_in(int32_t id, uint8_t language) {
    std::string_view t = lang_text_in(id, language);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// A menu text with its first letter as the keyboard mnemonic (Alt+letter);
// an '&' of the text itself stays an '&'. The table keeps the plain text
// that reports and boxes print.
inline QString menu_text(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QLatin1Char('&') + escaped;
}

} // namespace tavlar
