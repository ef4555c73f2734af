// Texts of the tuning page: the computer's clock, the meter a configuration
// belongs to, and where the configuration on the page came from (a fresh page
// shows defaults, not a meter's values).
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace tavlar {

// "16 декабря 2026, 20:01:14 UTC" / "16 December 2026, 20:01:14 UTC": the
// month in the interface's language, whatever the system locale says.
QString tuning_clock_text(const QDateTime& when, uint8_t language);

// Where a meter is reached: one port (as it was mapped then), directly or at
// an RS-485 address. Two places are the same meter when they are equal.
struct meter_place {
    QString port;         // "COM1 — /dev/ttyUSB0"
    bool network = false; // RS-485, at the address below
    int address = 0;
    bool operator==(const meter_place&) const = default;
};

// "серийный номер 10007, сетевой адрес 7, порт COM1 — /dev/ttyUSB0"; a
// serial <= 0 is "unknown", a direct line says so instead of an address.
// `before_port` goes before the port (a line break keeps a path whole).
QString meter_text(const meter_place& place, std::int32_t serial, uint8_t language,
                   const QString& before_port = QStringLiteral(", "));

struct config_source {
    enum class kind { none, read, written };
    kind what = kind::none;
    meter_place place;
    std::int32_t serial = -1; // <= 0: not known
    QDateTime when;
};

// One line for the page: defaults shown, or read from / written to the meter
// on a port (and network address, serial number) at a time.
QString config_source_text(const config_source& source, uint8_t language);

} // namespace tavlar
