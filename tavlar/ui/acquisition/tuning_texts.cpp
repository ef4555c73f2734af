/*
 * Builds the sentences that tell the computer's time, which meter is meant and where a
 * configuration came from. The words come from the text table by id, and values are put in with
 * arg(). config_source_text relies on meter_text for the place, and that on serial_text. The
 * language comes in with each call, so no state is kept here.
 */
#include "ui/acquisition/tuning_texts.h"

#include "ui/common/qtext.h"

#include <QLocale>

namespace tavlar {
namespace {

constexpr int text_unknown = 157, text_not_read = 1907, text_read = 1908, text_written = 1910,
              text_serial = 2421, text_net_address = 2422, text_direct = 2423,
              text_port = 2424;

QLocale locale_of(uint8_t language) {
    // Each code other than 1 gives Russian.
    return language == 1 ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::Russian, QLocale::Russia);
}

QString serial_text(std::int32_t serial, uint8_t language) {
    return qtext_in(text_serial, language)
        .arg(serial > 0 ? QString::number(serial) : qtext_in(text_unknown, language));
}

} // namespace

QString tuning_clock_text(const QDateTime& when, uint8_t language) {
    return locale_of(language).toString(when, QStringLiteral("d MMMM yyyy, HH:mm:ss t"));
}

QString meter_text(const meter_place& place, std::int32_t serial, uint8_t language, const QString& before_port) {
    const QString link = place.network ? qtext_in(text_net_address, language).arg(place.address)
                                       : qtext_in(text_direct, language);
    return serial_text(serial, language) + QStringLiteral(", ") + link + before_port +
           qtext_in(text_port, language).arg(place.port);
}

QString config_source_text(const config_source& source, uint8_t language) {
    if (source.what == config_source::kind::none)
        return qtext_in(text_not_read, language);
    // The meter first, its port last: a line cut at its end loses the device path only.
    const QString place = meter_text(source.place, source.serial, language);
    // Digits only, so unlike the clock text this needs no locale for a month name.
    const QString at = source.when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // Both values go in with one arg() call: a "%1" inside the device path is then not taken for a
    // marker.
    return qtext_in(source.what == config_source::kind::read ? text_read : text_written, language).arg(at, place);
}

} // namespace tavlar
