/*
 * Picks the back end for a location by its URI scheme and turns result values into the type a
 * caller wants. Each conversion tries the wanted type first and then the others, so a number that
 * comes back as text still reads as a number.
 */
#include "history_db.h"

#include <cmath>

namespace tavlar::history {

bool is_postgresql_location(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<history_db> open_history_db(const std::string& location, db_access access) {
    // Without this check an empty location would pass as an SQLite path.
    if (location.empty()) throw history_db_error("no history database given");
    return is_postgresql_location(location) ? open_pg_db(location, access) : open_sqlite_db(location, access);
}

std::int64_t as_int(const sql_value& v, std::int64_t fallback) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            // Reads a leading number and ignores the rest, so "12abc" gives 12; text without one,
            // or out of range, throws and gives the fallback.
            return std::stoll(*s);
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}

double as_real(const sql_value& v, double fallback) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            return std::stod(*s);
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}

std::string as_text(const sql_value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

} // namespace tavlar::history
