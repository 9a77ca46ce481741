#include "PgConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <chrono>

namespace {

// libpq's messages end in a line end, may hold more lines (a hint), and may quote the
// text they could not read: one line, without the quoted text.
std::string withoutQuotes(std::string message)
{
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    for (char& c : message)
        if (c == '\n' || c == '\t')
            c = ' ';
    for (size_t twice = message.find("  "); twice != std::string::npos; twice = message.find("  "))
        message.erase(twice, 1);
    for (size_t open = message.find('"'); open != std::string::npos; open = message.find('"', open + 1)) {
        const size_t close = message.find('"', open + 1);
        if (close == std::string::npos)
            break;
        message.replace(open, close - open + 1, "\"...\"");
        open += 4;
    }
    return message;
}

std::string messageOf(const PGconn* connection)
{
    const std::string message = withoutQuotes(PQerrorMessage(connection));
    return message.empty() ? "the connection to the database failed" : message;
}

// Settings a station needs whatever the string says; the string's own come later and win.
constexpr std::array connectKeywords = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                                        "application_name", "dbname"};

void ignoreNotice(void*, const char*) {}

} // namespace

std::string PgTarget::text() const
{
    std::string out = user.empty() ? std::string() : user + "@";
    out += host.empty() ? "localhost" : host;
    if (!port.empty())
        out += ":" + port;
    return out + "/" + dbname;
}

std::optional<PgTarget> readConnectionString(const std::string& conninfo, std::string& error)
{
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        error = "not a connection string libpq reads (" +
                (message ? withoutQuotes(message) : std::string("out of memory")) + ")";
        PQfreemem(message);
        return std::nullopt;
    }
    PgTarget target;
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        const std::string keyword = option->keyword;
        if (keyword == "password")
            password = true;
        else if (keyword == "host" || keyword == "hostaddr")
            target.host = target.host.empty() ? option->val : target.host;
        else if (keyword == "port")
            target.port = option->val;
        else if (keyword == "dbname")
            target.dbname = option->val;
        else if (keyword == "user")
            target.user = option->val;
    }
    PQconninfoFree(options);
    if (password) {
        error = "the connection string holds a password: put it in the password file (~/.pgpass, or PGPASSFILE) "
                "or in PGPASSWORD, where no log and no process list shows it";
        return std::nullopt;
    }
    return target;
}

struct PgConnection::Handle {
    PGconn* connection = nullptr;
    ~Handle() { PQfinish(connection); }
};

PgConnection::PgConnection(std::unique_ptr<Handle> handle) : FHandle(std::move(handle)) {}
PgConnection::~PgConnection() = default;

std::unique_ptr<PgConnection> PgConnection::open(const std::string& conninfo, std::string& error)
{
    if (!readConnectionString(conninfo, error))
        return nullptr;
    const std::array<const char*, connectKeywords.size() + 1> keywords = {
        connectKeywords[0], connectKeywords[1], connectKeywords[2], connectKeywords[3], connectKeywords[4],
        connectKeywords[5], nullptr};
    const std::array<const char*, connectKeywords.size() + 1> values = {"10", "5", "2", "3", "RoZevuvivuzuVEZ32",
                                                                        conninfo.c_str(), nullptr};
    auto handle = std::make_unique<Handle>();
    handle->connection = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!handle->connection) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(handle->connection) != CONNECTION_OK) {
        error = messageOf(handle->connection);
        return nullptr;
    }
    PQsetNoticeProcessor(handle->connection, ignoreNotice, nullptr);
    std::unique_ptr<PgConnection> connection(new PgConnection(std::move(handle)));
    const std::string limits = "SET lock_timeout = '" + std::to_string(lockWaitSeconds) + "s'; SET statement_timeout = '" +
                               std::to_string(statementSeconds) + "s'";
    if (auto failed = connection->run(limits)) {
        error = *failed;
        return nullptr;
    }
    return connection;
}

std::optional<std::string> PgConnection::run(const std::string& sql)
{
    std::string error;
    FLastState.clear();
    if (!PQsendQuery(FHandle->connection, sql.c_str()))
        return messageOf(FHandle->connection);
    if (!collect(error, {}))
        return error;
    return std::nullopt;
}

std::optional<PgRows> PgConnection::exec(const std::string& sql, const PgParams& params, std::string& error,
                                         const std::function<bool()>& stopAsked)
{
    FLastState.clear();
    std::vector<const char*> values;
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    if (!PQsendQueryParams(FHandle->connection, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0)) {
        error = messageOf(FHandle->connection);
        return std::nullopt;
    }
    return collect(error, stopAsked);
}

// Every result of what was sent, up to the null that ends them: the rows, or the first
// failure's message.
std::optional<PgRows> PgConnection::collect(std::string& error, const std::function<bool()>& stopAsked)
{
    PgRows rows;
    bool failed = false;
    for (;;) {
        if (!awaitInput(error, stopAsked))
            return std::nullopt;
        PGresult* result = PQgetResult(FHandle->connection);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(result); ++r) {
                PgRow row;
                for (int c = 0; c < PQnfields(result); ++c)
                    row.push_back(PQgetisnull(result, r, c) ? std::nullopt
                                                            : std::optional<std::string>(PQgetvalue(result, r, c)));
                rows.push_back(std::move(row));
            }
        } else if (status != PGRES_COMMAND_OK && !failed) {
            failed = true;
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            FLastState = state ? state : "";
            const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
            error = primary ? primary : messageOf(FHandle->connection);
        }
        PQclear(result);
    }
    if (failed)
        return std::nullopt;
    if (PQstatus(FHandle->connection) != CONNECTION_OK) {
        error = messageOf(FHandle->connection);
        return std::nullopt;
    }
    return rows;
}

// Waits until libpq holds a whole result, or the connection failed. A stop request asks
// the server to cancel the statement; its result then says so.
bool PgConnection::awaitInput(std::string& error, const std::function<bool()>& stopAsked)
{
    PGconn* connection = FHandle->connection;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(statementSeconds + 10);
    while (PQisBusy(connection)) {
        if (stopAsked && !FCancelAsked && stopAsked()) {
            FCancelAsked = true;
            if (PGcancel* cancel = PQgetCancel(connection)) {
                std::array<char, 256> ignored{};
                PQcancel(cancel, ignored.data(), static_cast<int>(ignored.size()));
                PQfreeCancel(cancel);
            }
        }
        if (std::chrono::steady_clock::now() > bound) {
            error = "the database did not answer within " + std::to_string(statementSeconds + 10) + " seconds";
            return false;
        }
        pollfd socket{PQsocket(connection), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 100) < 0 || !PQconsumeInput(connection)) {
            error = messageOf(connection);
            return false;
        }
    }
    return true;
}
