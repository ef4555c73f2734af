// The PostgreSQL back end through libpq: text parameters, typed results, and
// COPY for the rows of an import (one round trip instead of one per row).
#include "history_db.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tavlar::history {
namespace {

// Type numbers of the server's integer and floating-point columns.
constexpr Oid int8_oid = 20, int2_oid = 21, int4_oid = 23, float4_oid = 700, float8_oid = 701, numeric_oid = 1700;

// NULL gives an empty text here, the same as an empty string, so callers that must tell them apart
// test for std::monostate themselves.
std::string text_of(const sql_value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[40];
        // 17 significant digits are enough for a double to come back from its text bit for bit.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// A value in COPY's text format: NULL as \N, backslash, tab and line breaks escaped.
void append_copy_field(std::string& line, const sql_value& v) {
    // Has to come before text_of, which would turn NULL into an empty field, and COPY reads that
    // as an empty string.
    if (std::holds_alternative<std::monostate>(v)) {
        line += "\\N";
        return;
    }
    for (char c : text_of(v)) {
        switch (c) {
        // Without the doubling, a stored text of backslash and N would arrive as NULL.
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

// Owns a PGresult and clears it on scope exit, also when a check throws. Copying is off because
// two owners would clear the same result twice; a null pointer is fine for PQclear.
class result {
public:
    explicit result(PGresult* r) : r_(r) {}
    ~result() { PQclear(r_); }
    result(const result&) = delete;
    result& operator=(const result&) = delete;
    PGresult* get() const { return r_; }

private:
    PGresult* r_;
};

// A row of a result in the server's text format, converted as it is read.
class pg_cursor final : public sql_cursor {
public:
    // Borrows the result, so the owner has to outlive the cursor.
    explicit pg_cursor(PGresult* r) : r_(r) {}
    void at(int row) { row_ = row; }
    bool is_null(int c) const override { return PQgetisnull(r_, row_, c) != 0; }
    std::int64_t integer(int c) const override {
        const std::string_view t = text(c);
        std::int64_t v = 0;
        // A text such as 12.50 stops at the point and gives 12. A text that does not start as an
        // integer goes through real; a NULL field has empty text and so ends as 0, which is why
        // callers need is_null to tell NULL from zero.
        if (std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc()) v = static_cast<std::int64_t>(real(c));
        return v;
    }
    double real(int c) const override { return std::strtod(PQgetvalue(r_, row_, c), nullptr); }
    // The view points into the result's own memory and ends with it; a handler that keeps the text
    // has to copy it.
    std::string_view text(int c) const override {
        return {PQgetvalue(r_, row_, c), static_cast<std::size_t>(PQgetlength(r_, row_, c))};
    }

private:
    PGresult* r_;
    int row_ = 0;
};

class pg_db final : public history_db {
public:
    pg_db(const std::string& uri, db_access access) : conn_(PQconnectdb(uri.c_str())), access_(access) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message is copied before PQfinish, which frees the connection that holds it.
            // PQfinish is called by hand because the destructor does not run when a constructor
            // throws.
            const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            throw history_db_error("cannot connect to the history database: " + trimmed(why));
        }
        // Notices ("relation already exists, skipping") are not for the user.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // The location is put together from user, host and database name, so a password in the uri
        // does not show up in it.
        const char* host = PQhost(conn_);
        location_ = std::string("postgresql://") + PQuser(conn_) + "@" + (host ? host : "") + "/" + PQdb(conn_);
        // A reader's session cannot write, whatever it is asked.
        if (access_ == db_access::read) {
            try {
                exec_script("SET default_transaction_read_only = on");
            } catch (...) {
                PQfinish(conn_);
                throw;
            }
        }
    }
    ~pg_db() override { PQfinish(conn_); }

    sql_dialect dialect() const override { return sql_dialect::postgresql; }
    db_access access() const override { return access_; }
    std::string location() const override { return location_; }

    void exec_script(const std::string& sql) override {
        // PQexec takes several statements in one string but returns the last result, so a script
        // has to end in a command that returns no rows, or the check below throws.
        result r(PQexec(conn_, sql.c_str()));
        check(r.get(), PGRES_COMMAND_OK);
    }

    std::vector<sql_row> query(const std::string& sql, const sql_row& params) override {
        result r(run(sql, params));
        check(r.get(), PGRES_TUPLES_OK);
        const int rows = PQntuples(r.get()), cols = PQnfields(r.get());
        // Cells start as default sql_value objects, and NULL fields are skipped below, so they
        // keep that default.
        std::vector<sql_row> out(static_cast<std::size_t>(rows), sql_row(static_cast<std::size_t>(cols)));
        for (int c = 0; c < cols; ++c) {
            // The column's type picks the alternative for its whole column: integers become
            // std::int64_t, floating-point and numeric columns double, and other types stay text.
            const Oid type = PQftype(r.get(), c);
            for (int i = 0; i < rows; ++i) {
                if (PQgetisnull(r.get(), i, c)) continue;
                const std::string text(PQgetvalue(r.get(), i, c), static_cast<std::size_t>(PQgetlength(r.get(), i, c)));
                sql_value& v = out[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
                if (type == int8_oid || type == int2_oid || type == int4_oid) v = static_cast<std::int64_t>(std::stoll(text));
                else if (type == float4_oid || type == float8_oid || type == numeric_oid) v = std::stod(text);
                else v = text;
            }
        }
        return out;
    }

    void query_each(const std::string& sql, const sql_row& params, const sql_row_handler& each) override {
        result r(run(sql, params));
        check(r.get(), PGRES_TUPLES_OK);
        // The server's whole result is already in memory here; what this saves over query is
        // building a row of values for each record.
        pg_cursor cursor(r.get());
        for (int i = 0, rows = PQntuples(r.get()); i < rows; ++i) {
            cursor.at(i);
            each(cursor);
        }
    }

    std::int64_t execute(const std::string& sql, const sql_row& params) override {
        result r(run(sql, params));
        // A statement with a RETURNING clause answers with rows and not with a plain command
        // status, so both count as success.
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) check(r.get(), PGRES_COMMAND_OK);
        const char* n = PQcmdTuples(r.get());
        // PQcmdTuples gives an empty string for commands that have no row count, such as CREATE
        // TABLE, and that becomes 0.
        return n && *n ? std::stoll(n) : 0;
    }

    void append_rows(const std::string& table, const std::vector<std::string>& columns,
                     const std::vector<sql_row>& rows) override {
        std::string sql = "COPY " + table + " (";
        for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + columns[i];
        {
            // The scope clears the COPY start result before data is sent. The connection must be
            // in the copy-in state before PQputCopyData may be called.
            result r(PQexec(conn_, (sql + ") FROM STDIN").c_str()));
            check(r.get(), PGRES_COPY_IN);
        }
        std::string chunk;
        auto flush = [&] {
            if (!chunk.empty() && PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
                throw history_db_error("PostgreSQL: " + trimmed(PQerrorMessage(conn_)));
            chunk.clear();
        };
        for (const sql_row& row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (i) chunk += '\t';
                append_copy_field(chunk, row[i]);
            }
            chunk += '\n';
            // The size is tested after a complete row, so a chunk can exceed 65536 bytes by up to
            // one row, and rows are not split between chunks.
            if (chunk.size() > (1u << 16)) flush();
        }
        flush();
        // A null message ends the copy normally; a text there would make the server abort it.
        if (PQputCopyEnd(conn_, nullptr) != 1) throw history_db_error("PostgreSQL: " + trimmed(PQerrorMessage(conn_)));
        // The outcome of the COPY arrives here: a value the server cannot convert or a broken
        // constraint shows up now, not while the rows are being sent. The loop after the check
        // reads until null, which libpq needs before the connection takes the next command.
        result r(PQgetResult(conn_));
        check(r.get(), PGRES_COMMAND_OK);
        while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    }

    void begin_write() override { exec_script("BEGIN"); }

private:
    // libpq ends its messages with a line break, which would break up the exception text.
    static std::string trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }

    // Sends the parameters as text and leaves their types to the server. The caller owns the
    // returned result, which can be null; check handles that case.
    PGresult* run(const std::string& sql, const sql_row& params) {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        // The texts are completed before pointers to them are taken, since a later growth of the
        // vector could move the strings and leave the pointers dangling.
        for (const sql_value& v : params) texts.push_back(text_of(v));
        for (std::size_t i = 0; i < params.size(); ++i)
            values.push_back(std::holds_alternative<std::monostate>(params[i]) ? nullptr : texts[i].c_str());
        return PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                            nullptr, 0);
    }

    // Without a result there is no result message, so the text comes from the connection instead.
    // The result stays with its owner, which clears it when the exception passes.
    void check(PGresult* r, ExecStatusType expected) {
        if (!r || PQresultStatus(r) != expected)
            throw history_db_error("PostgreSQL: " + trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)));
    }

    PGconn* conn_;
    db_access access_;
    std::string location_;
};

} // namespace

std::unique_ptr<history_db> open_pg_db(const std::string& uri, db_access access) {
    return std::make_unique<pg_db>(uri, access);
}

} // namespace tavlar::history
