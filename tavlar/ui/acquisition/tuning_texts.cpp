#include "ui/acquisition/tuning_texts.h"

#include "ui/common/qtext.h"

#include <QLocale>

namespace tavlar {
namespace {

constexpr int text_not_read = 1907, text_read = 1908, text_written = 1910, text_address = 1909;

QLocale locale_of(uint8_t language) {
    return language == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace

QString tuning_clock_text(const QDateTime& when, uint8_t language) {
    return locale_of(language).toString(when, QStringLiteral("d MMMM yyyy, HH:mm:ss t"));
}

QString config_source_text(const config_source& source, uint8_t language) {
    if (source.what == config_source::kind::none)
        return qtext_in(text_not_read, language);
    QString place = source.port;
    if (source.network)
        place += qtext_in(text_address, language).arg(source.address);
    const QString at = source.when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return qtext_in(source.what == config_source::kind::read ? text_read : text_written, language).arg(at, place);
}

} // namespace tavlar
