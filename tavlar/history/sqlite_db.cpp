// The SQLite back end: one database file, WAL journal so readers never block
// the importer, full sync at commit so a finished import survives a crash.
#include "history_db.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>

namespace tavlar::history {
namespace {

// "$1".."$n" become SQLite's numbered parameters "?1".."?n".
std::string numbered_parameters(const std::string& sql) {
    std::string out = sql;
    // Changes the sign and keeps the digits, so $12 becomes ?12. The bound i + 1 < size also
    // covers an empty text, where size - 1 would wrap.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
    return out;
}

// A prepared statement that is also the cursor over its own rows. The order is bind, then step,
// then the column readers while step returned true; the next step or bind ends the views that text
// gave out.
class statement final : public sql_cursor {
public:
    statement(sqlite3* db, const std::string& sql) : db_(db) {
        // On failure SQLite leaves the statement pointer null, so there is nothing to finalize
        // when this constructor throws.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw history_db_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~statement() { sqlite3_finalize(stmt_); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    void bind(const sql_row& params) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // is what lets append_rows use one statement for many rows. Reset keeps old bindings, so a
        // shorter parameter row would leave earlier values in the places after it.
        sqlite3_reset(stmt_);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, the vector from 0.
            const int n = static_cast<int>(i + 1);
            const sql_value& v = params[i];
            int rc = SQLITE_OK;
            // Text is bound with SQLITE_TRANSIENT, which makes SQLite take its own copy, so params
            // need not live until the statement is stepped.
            if (const auto* x = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(stmt_, n, *x);
            else if (const auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt_, n, *d);
            else if (const auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text(stmt_, n, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else rc = sqlite3_bind_null(stmt_, n);
            if (rc != SQLITE_OK) throw history_db_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
    }
    // Steps once: true while a row is ready.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw history_db_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    bool is_null(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    // SQLite converts on reading: a NULL column gives 0 here and 0.0 in real, so is_null is what
    // tells them apart.
    std::int64_t integer(int c) const override { return sqlite3_column_int64(stmt_, c); }
    double real(int c) const override { return sqlite3_column_double(stmt_, c); }
    std::string_view text(int c) const override {
        // The text is fetched before its length, because this call may convert the value and so
        // change its byte count. NULL gives a null pointer, returned as an empty view.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string_view();
    }

    // Copies the values out, so the row stays valid after the next step, unlike the views of text.
    sql_row row() const {
        sql_row r(static_cast<std::size_t>(sqlite3_column_count(stmt_)));
        for (int c = 0; c < static_cast<int>(r.size()); ++c) {
            // SQLite keeps a type with the value and not just with the column, so one column can
            // give std::int64_t in one row and double in the next.
            switch (sqlite3_column_type(stmt_, c)) {
            case SQLITE_INTEGER: r[c] = static_cast<std::int64_t>(sqlite3_column_int64(stmt_, c)); break;
            case SQLITE_FLOAT: r[c] = sqlite3_column_double(stmt_, c); break;
            case SQLITE_NULL: break;
            // Text and blobs both end up as std::string, with the byte count kept so that embedded
            // zero bytes survive.
            default:
                r[c] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)));
            }
        }
        return r;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class sqlite_db final : public history_db {
public:
    sqlite_db(const std::string& path, db_access access) : path_(path), access_(access) {
        // Each connection serves one thread: SQLite's own locking per call is not needed.
        const int flags = SQLITE_OPEN_NOMUTEX |
                          (access == db_access::read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Tested first to give a clear message; SQLite itself would just report that it cannot
        // open the file.
        if (access == db_access::read && !std::filesystem::is_regular_file(path))
            throw history_db_error("cannot open the history store " + path + ": there is no such file");
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still returns a handle. It carries the message, which is
            // copied before the close, and it has to be closed like a good one.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw history_db_error("cannot open the history database " + path + ": " + why);
        }
        try {
            check_mark();
            if (access == db_access::write) {
                // Readers get no timeout: in WAL mode they never wait for a writer.
                sqlite3_busy_timeout(db_, 10000);
                exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
                            "PRAGMA temp_store=MEMORY");
            }
        } catch (...) {
            // The destructor does not run when the constructor throws, so the handle is closed
            // here.
            sqlite3_close(db_);
            throw;
        }
    }
    ~sqlite_db() override { sqlite3_close(db_); }

    sql_dialect dialect() const override { return sql_dialect::sqlite; }
    db_access access() const override { return access_; }
    std::string location() const override { return path_; }

    void exec_script(const std::string& sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocates the error text; it is copied first, then released, and sqlite3_free
            // accepts null when there was none. The script stops at the first failing statement,
            // and what ran before it is not undone here.
            const std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw history_db_error("SQLite: " + why);
        }
    }

    std::vector<sql_row> query(const std::string& sql, const sql_row& params) override {
        statement s(db_, numbered_parameters(sql));
        s.bind(params);
        std::vector<sql_row> rows;
        while (s.step()) rows.push_back(s.row());
        return rows;
    }

    // The statement itself is handed over as the cursor, one row at a time, so memory does not
    // grow with the number of rows. A handler that keeps a text must copy it.
    void query_each(const std::string& sql, const sql_row& params, const sql_row_handler& each) override {
        statement s(db_, numbered_parameters(sql));
        s.bind(params);
        while (s.step()) each(s);
    }

    std::int64_t execute(const std::string& sql, const sql_row& params) override {
        statement s(db_, numbered_parameters(sql));
        s.bind(params);
        // Runs to the end, so that the statement completes even if it returns rows, which are
        // dropped.
        while (s.step()) {
        }
        // Counts the rows of the latest INSERT, UPDATE or DELETE on this connection; other
        // statements leave the previous count in place.
        return sqlite3_changes64(db_);
    }

    void append_rows(const std::string& table, const std::vector<std::string>& columns,
                     const std::vector<sql_row>& rows) override {
        std::string sql = "INSERT INTO " + table + " (";
        std::string values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? "," : "") + columns[i];
            // For two columns a and b this gives (a,b) VALUES (?1,?2), already in SQLite's form,
            // so numbered_parameters is not needed.
            values += (i ? ",?" : "?") + std::to_string(i + 1);
        }
        // Compiled once and bound again for each row, which spares parsing the same SQL per
        // reading. Outside a transaction each row would be committed on its own, so callers with
        // many rows call begin_write first.
        statement s(db_, sql + ") VALUES (" + values + ")");
        for (const sql_row& r : rows) {
            s.bind(r);
            s.step();
        }
    }

    // Takes the write lock at once. A plain BEGIN would take it at the first write, where a
    // transaction that has already read can fail as busy without the timeout helping.
    void begin_write() override { exec_script("BEGIN IMMEDIATE"); }

private:
    std::int64_t single_integer(const std::string& sql) {
        statement s(db_, sql);
        return s.step() ? s.integer(0) : 0;
    }

    // Ours: marked, or a store of before the mark (it has the schema table).
    // An empty file is a new store for a writer. Anything else is refused
    // here, before the journal switch or the schema could change it.
    void check_mark() {
        std::int64_t id = 0, objects = 0, legacy = 0;
        // SQLite looks at the file's content no earlier than these queries, so a file that is no
        // database fails here and not at the open.
        try {
            id = single_integer("PRAGMA application_id");
            if (id == sqlite_application_id) return;
            objects = single_integer("SELECT COUNT(*) FROM sqlite_master");
            legacy = single_integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'history_schema'");
        } catch (const history_db_error& e) {
            throw history_db_error(path_ + " is not a history store (" + e.what() + ")");
        }
        // The id must be 0 as well: a database with another program's mark is refused even if it
        // has a table of this name.
        if (id == 0 && legacy) return;
        // An id of 0 with no objects is what a file just created by the open looks like. With id
        // 0, three objects and no schema table, neither test holds and the last throw refuses the
        // file.
        if (id == 0 && objects == 0) {
            if (access_ == db_access::write) return;
            throw history_db_error(path_ + " is an empty file, not a history store");
        }
        throw history_db_error(path_ + " is a database of another program, not a history store; it was left as it was");
    }

    std::string path_;
    db_access access_;
    sqlite3* db_ = nullptr;
};

} // namespace

// Throws history_db_error when the file cannot be opened or is refused by the mark check, so a
// returned pointer holds an open connection.
std::unique_ptr<history_db> open_sqlite_db(const std::string& path, db_access access) {
    return std::make_unique<sqlite_db>(path, access);
}

} // namespace tavlar::history
