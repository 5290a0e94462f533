#include "pg_connection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <libpq-fe.h>

namespace korvale::directory {
namespace {

// A server that takes the connection but never answers must not hold a
// request longer than this; the client gets 503 instead.
constexpr const char* kConnectTimeoutSeconds = "5";
// A server that vanished from the network (no reset ever comes) is given up
// after this long without an acknowledgement, instead of the system's
// minutes of retransmissions.
constexpr const char* kUnacknowledgedMs = "15000";

// The values of a statement as libpq takes them.
struct ParamArrays {
    template <class Params>
    explicit ParamArrays(const Params& params) {
        for (const PgParam& param : params) {
            values.push_back(param.text.c_str());
            lengths.push_back(static_cast<int>(param.text.size()));
            formats.push_back(param.binary ? 1 : 0);
        }
    }
    int Count() const { return static_cast<int>(values.size()); }

    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;  // 0 text, 1 bytes
};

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
    const char* keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name", "dbname",
                              nullptr};
    const char* values[] = {kConnectTimeoutSeconds, kUnacknowledgedMs, "korvale-directory",
                            conninfo.c_str(), nullptr};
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
    const ParamArrays arrays(params);
    // Each statement is parsed and planned once per connection: the requests
    // run the same few statements over and over.
    auto name = prepared_.find(sql);
    if (name == prepared_.end()) {
        const std::string statement(sql);
        std::string newName = "k";
        newName += std::to_string(prepared_.size());
        PgRows prepared(
            PQprepare(connection_, newName.c_str(), statement.c_str(), arrays.Count(), nullptr));
        if (!prepared.Raw() || PQresultStatus(prepared.Raw()) != PGRES_COMMAND_OK)
            return Result<PgRows>(ErrorOf(prepared.Raw(), sql));
        name = prepared_.emplace(statement, newName).first;
    }
    pg_result* result =
        PQexecPrepared(connection_, name->second.c_str(), arrays.Count(), arrays.values.data(),
                       arrays.lengths.data(), arrays.formats.data(), 0);
    PgRows rows(result);
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Result<PgRows>(ErrorOf(result, sql));
    return rows;
}

Status PgConnection::RunMany(const std::vector<PgStatement>& statements) {
    // Batches keep the answers waiting to be read small, so that neither side
    // blocks on a full socket while the other is still sending.
    constexpr std::size_t kBatch = 256;
    for (std::size_t start = 0; start < statements.size(); start += kBatch) {
        const std::size_t end = std::min(statements.size(), start + kBatch);
        if (PQenterPipelineMode(connection_) != 1)
            return ErrorOf(nullptr, "pipeline");
        std::size_t sent = start;
        for (; sent < end; ++sent) {
            const auto& statement = statements[sent];
            const ParamArrays arrays(statement.params);
            const std::string sql(statement.sql);
            if (PQsendQueryParams(connection_, sql.c_str(), arrays.Count(), nullptr,
                                  arrays.values.data(), arrays.lengths.data(),
                                  arrays.formats.data(), 0) != 1)
                break;
        }
        Status status;
        if (PQpipelineSync(connection_) != 1)
            status = ErrorOf(nullptr, "pipeline sync");
        // Every statement sent has its result and a null; the sync has one.
        for (std::size_t i = start; i < sent && !Lost(); ++i) {
            PgRows rows(PQgetResult(connection_));
            const auto* result = rows.Raw();
            const auto code = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
            if (status && code != PGRES_COMMAND_OK && code != PGRES_TUPLES_OK)
                status = ErrorOf(rows.Raw(), statements[i].sql);
            PgRows terminator(PQgetResult(connection_));
        }
        for (int guard = 0; guard < 4 && !Lost(); ++guard) {
            PgRows rows(PQgetResult(connection_));
            if (rows.Raw() && PQresultStatus(rows.Raw()) == PGRES_PIPELINE_SYNC)
                break;
        }
        if (PQexitPipelineMode(connection_) != 1 && status)
            status = ErrorOf(nullptr, "pipeline end");
        if (status && sent < end)
            status = ErrorOf(nullptr, statements[sent].sql);
        if (!status)
            return status;
    }
    return {};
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
