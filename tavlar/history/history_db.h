// The database under the meter history: one small interface, two back ends
// (an SQLite file, a PostgreSQL server through libpq). The history store
// speaks plain SQL to it; the back ends differ only in how they connect, bind
// values and load many rows at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavlar::history {

// A value bound to or read from a statement: NULL, integer, real or text.
using sql_value = std::variant<std::monostate, std::int64_t, double, std::string>;
using sql_row = std::vector<sql_value>;

// A failure of the database, with its own message and what was being done.
class history_db_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class sql_dialect { sqlite, postgresql };

// How a store is opened. A reader changes nothing: no file is created, no
// schema made, no journal switched, and it never waits for a writer's lock.
enum class db_access { read, write };

// The mark of an SQLite history store (PRAGMA application_id): "S5HS".
constexpr std::int32_t sqlite_application_id = 0x53354853;

// One row of a result read in place, valid only during the call that hands it
// over: reads of many rows build no row objects.
class sql_cursor {
public:
    virtual bool is_null(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string_view text(int column) const = 0;

protected:
    ~sql_cursor() = default;
};
using sql_row_handler = std::function<void(const sql_cursor&)>;

class history_db {
public:
    virtual ~history_db() = default;

    virtual sql_dialect dialect() const = 0;
    virtual db_access access() const = 0;
    // Where the database is, for messages (a path, or the server without password).
    virtual std::string location() const = 0;

    // Runs statements without parameters or results (several, separated by ";").
    virtual void exec_script(const std::string& sql) = 0;
    // Runs one statement with parameters $1..$n and returns its rows.
    virtual std::vector<sql_row> query(const std::string& sql, const sql_row& params = {}) = 0;
    // Runs one statement with parameters $1..$n and hands its rows to `each` in order.
    virtual void query_each(const std::string& sql, const sql_row& params, const sql_row_handler& each) = 0;
    // Runs one statement with parameters $1..$n; returns the rows it changed.
    virtual std::int64_t execute(const std::string& sql, const sql_row& params = {}) = 0;
    // Appends rows to a table, the fastest way the back end has.
    virtual void append_rows(const std::string& table, const std::vector<std::string>& columns,
                             const std::vector<sql_row>& rows) = 0;

    // Starts a transaction that will write (SQLite takes the write lock at once,
    // so two importers wait for each other instead of failing at commit).
    virtual void begin_write() = 0;
    void commit() { exec_script("COMMIT"); }
    void rollback() { exec_script("ROLLBACK"); }
};

// True for "postgresql://..." and "postgres://..." locations.
bool is_postgresql_location(const std::string& location);

// Opens the database at a location: a PostgreSQL connection URI, or else the
// path of an SQLite file. A writer creates a missing SQLite file; a reader
// refuses it. An SQLite file that is neither empty nor marked as a history
// store (nor a store of before the mark) is refused before anything in it
// changes.
std::unique_ptr<history_db> open_history_db(const std::string& location, db_access access = db_access::write);

// The back ends, for open_history_db.
std::unique_ptr<history_db> open_sqlite_db(const std::string& path, db_access access);
std::unique_ptr<history_db> open_pg_db(const std::string& uri, db_access access);

// Typed reads of a result value; a NULL gives the fallback.
std::int64_t as_int(const sql_value& v, std::int64_t fallback = 0);
double as_real(const sql_value& v, double fallback = 0.0);
std::string as_text(const sql_value& v);

// Rolls back unless committed; the store's writes go through one of these.
class write_transaction {
public:
    explicit write_transaction(history_db& db) : db_(db) { db_.begin_write(); }
    ~write_transaction() {
        if (!done_) {
            try {
                db_.rollback();
            } catch (const history_db_error&) {
                // The connection is gone: the server has dropped the transaction itself.
            }
        }
    }
    write_transaction(const write_transaction&) = delete;
    write_transaction& operator=(const write_transaction&) = delete;
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    history_db& db_;
    bool done_ = false;
};

} // namespace tavlar::history
