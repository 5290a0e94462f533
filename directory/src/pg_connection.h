#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

struct pg_conn;
struct pg_result;

namespace korvale::directory {

// A value sent with a statement ($1, $2, ...): text, or raw bytes for a
// bytea column.
struct PgParam {
    PgParam(std::string_view value) : text(value) {}
    PgParam(const std::string& value) : text(value) {}
    PgParam(const char* value) : text(value) {}
    PgParam(std::int64_t value) : text(std::to_string(value)) {}
    static PgParam Bytes(std::string_view value) {
        PgParam param(value);
        param.binary = true;
        return param;
    }

    std::string text;
    bool binary = false;
};

// A statement and its values, for sending many at once.
struct PgStatement {
    std::string_view sql;
    std::vector<PgParam> params;
};

// The rows a statement returned, in text form.
class PgRows final {
  public:
    explicit PgRows(pg_result* result);
    ~PgRows();
    PgRows(PgRows&&) noexcept;
    PgRows& operator=(PgRows&&) noexcept;
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    [[nodiscard]] int Count() const;
    [[nodiscard]] std::string Text(int row, int column) const;
    [[nodiscard]] std::int64_t Int(int row, int column) const;
    // A bytea column's bytes.
    [[nodiscard]] std::string Bytes(int row, int column) const;
    [[nodiscard]] pg_result* Raw() const { return result_; }

  private:
    pg_result* result_;
};

// One connection to PostgreSQL. Not for several threads at once: the store
// hands each connection to one caller at a time.
class PgConnection final {
  public:
    // Connects, waiting at most a few seconds for a server that does not answer.
    [[nodiscard]] static Result<std::unique_ptr<PgConnection>> Connect(const std::string& conninfo);
    // Takes ownership of a connection libpq made.
    explicit PgConnection(pg_conn* connection);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with parameters.
    [[nodiscard]] Result<PgRows> Run(std::string_view sql,
                                     std::initializer_list<PgParam> params = {});
    // Runs statements that return no rows, sent together instead of one
    // round trip each (the catalogue's thousand rows); stops at the first
    // that fails.
    [[nodiscard]] Status RunMany(const std::vector<PgStatement>& statements);
    // Runs a script of statements without parameters (schema steps, BEGIN).
    [[nodiscard]] Status Script(const std::string& sql);
    // Whether the connection to the server is lost; a lost one is dropped.
    [[nodiscard]] bool Lost() const;

  private:
    Status ErrorOf(pg_result* result, std::string_view what) const;

    pg_conn* connection_;
    // Statements prepared on this connection: their text and their name.
    std::map<std::string, std::string, std::less<>> prepared_;
};

}  // namespace korvale::directory
