// Texts of the tuning page: the computer's clock, and where the configuration
// on the page came from (a fresh page shows defaults, not a meter's values).
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace tavlar {

// "16 декабря 2026, 20:01:14 UTC" / "16 December 2026, 20:01:14 UTC": the
// month in the interface's language, whatever the system locale says.
QString tuning_clock_text(const QDateTime& when, uint8_t language);

struct config_source {
    enum class kind { none, read, written };
    kind what = kind::none;
    QString port;          // "COM1 — /dev/ttyUSB0" as the port was mapped then
    bool network = false;  // RS-485, with the address below
    int address = 0;
    QDateTime when;
};

// One line for the page: defaults shown, or read from / written to the meter
// on a port (and network address) at a time.
QString config_source_text(const config_source& source, uint8_t language);

} // namespace tavlar
