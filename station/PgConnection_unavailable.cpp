// A build without PostgreSQL's client library (the Windows one): every station database
// option says so, and the files stay what a station uses.
#include "PgConnection.h"

namespace {
const char* const unavailable = "this build of the program has no PostgreSQL client: no station database";
}

std::string PgTarget::text() const { return dbname; }

std::optional<PgTarget> readConnectionString(const std::string&, std::string& error)
{
    error = unavailable;
    return std::nullopt;
}

struct PgConnection::Handle {};

PgConnection::PgConnection(std::unique_ptr<Handle> handle) : FHandle(std::move(handle)) {}
PgConnection::~PgConnection() = default;

std::unique_ptr<PgConnection> PgConnection::open(const std::string&, std::string& error)
{
    error = unavailable;
    return nullptr;
}

std::optional<PgRows> PgConnection::exec(const std::string&, const PgParams&, std::string& error,
                                         const std::function<bool()>&)
{
    error = unavailable;
    return std::nullopt;
}

std::optional<std::string> PgConnection::run(const std::string&) { return std::string(unavailable); }
