#include "pg_connection.h"

#include <cstdlib>
#include <vector>

#include <libpq-fe.h>

namespace korvale::directory {
namespace {

// A server that takes the connection but never answers must not hold a
// request longer than this; the client gets 503 instead.
constexpr const char* kConnectTimeoutSeconds = "5";

}  // namespace

PgRows::PgRows(pg_result* result) : result_(result) {}

PgRows::~PgRows() {
    if (result_)
        PQclear(result_);
}

PgRows::PgRows(PgRows&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}

PgRows& PgRows::operator=(PgRows&& other) noexcept {
    if (this != &other) {
        if (result_)
            PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

int PgRows::Count() const {
    return result_ ? PQntuples(result_) : 0;
}

std::string PgRows::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::int64_t PgRows::Int(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

std::string PgRows::Bytes(int row, int column) const {
    std::size_t size = 0;
    auto* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &size);
    if (!bytes)
        return {};
    std::string value(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return value;
}

Result<std::unique_ptr<PgConnection>> PgConnection::Connect(const std::string& conninfo) {
    using R = Result<std::unique_ptr<PgConnection>>;
    // The operator's conninfo comes last so that its own settings win.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeoutSeconds, "korvale-directory", conninfo.c_str(), nullptr};
    pg_conn* raw = PQconnectdbParams(keywords, values, 1);
    if (!raw)
        return R::Error("out of memory connecting to PostgreSQL");
    auto connection = std::make_unique<PgConnection>(raw);
    // Notices ("relation already exists, skipping") are no news to an
    // operator; errors come back with the statement's result.
    PQsetNoticeProcessor(
        raw, [](void*, const char*) {}, nullptr);
    if (PQstatus(raw) != CONNECTION_OK)
        return R::Error(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(raw));
    return R(std::move(connection));
}

PgConnection::PgConnection(pg_conn* connection) : connection_(connection) {}

PgConnection::~PgConnection() {
    PQfinish(connection_);
}

bool PgConnection::Lost() const {
    return PQstatus(connection_) != CONNECTION_OK;
}

Status PgConnection::ErrorOf(pg_result* result, std::string_view what) const {
    std::string message = std::string(what.substr(0, 80)) + ": ";
    const char* error = result ? PQresultErrorMessage(result) : nullptr;
    message += error && *error ? error : PQerrorMessage(connection_);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    return Status::Error(std::move(message));
}

Result<PgRows> PgConnection::Run(std::string_view sql, std::initializer_list<PgParam> params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const auto& param : params) {
        values.push_back(param.text.c_str());
        lengths.push_back(static_cast<int>(param.text.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    const std::string statement(sql);
    pg_result* result =
        PQexecParams(connection_, statement.c_str(), static_cast<int>(values.size()), nullptr,
                     values.data(), lengths.data(), formats.data(), 0);
    PgRows rows(result);
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Result<PgRows>(ErrorOf(result, sql));
    return rows;
}

Status PgConnection::Script(const std::string& sql) {
    pg_result* result = PQexec(connection_, sql.c_str());
    PgRows rows(result);
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return ErrorOf(result, sql);
    return {};
}

}  // namespace korvale::directory
