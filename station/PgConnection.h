#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A statement's rows, each field as text; nothing for SQL NULL.
using PgRow = std::vector<std::optional<std::string>>;
using PgRows = std::vector<PgRow>;
using PgParams = std::vector<std::optional<std::string>>;

// What a connection string names, without its password: where the log and the spool
// may say which database they mean.
struct PgTarget {
    std::string host, port, dbname, user;
    std::string text() const; // "user@host:port/dbname", parts not given left out
};

// Reads a libpq connection string or URI; nothing, with error, when libpq cannot read
// it or it holds a password (which belongs in the password file or PGPASSWORD, never on
// a command line others can read). libpq's own reason is given without the text it quotes.
std::optional<PgTarget> readConnectionString(const std::string& conninfo, std::string& error);

// One connection to a PostgreSQL server through libpq. Every wait has a bound (the
// connect's time-out, the server's lock and statement time-outs) and a stop request cuts
// a statement short (the server is asked to cancel it). One thread at a time.
class PgConnection {
public:
    // Connects with conninfo (as readConnectionString takes it); nothing, with error.
    static std::unique_ptr<PgConnection> open(const std::string& conninfo, std::string& error);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement (its parameters as text, $1, $2, ...); its rows, or nothing
    // with error (the server's message, or why the connection failed).
    std::optional<PgRows> exec(const std::string& sql, const PgParams& params, std::string& error,
                               const std::function<bool()>& stopAsked = {});
    // Runs statements without parameters and rows; the reason when one failed.
    std::optional<std::string> run(const std::string& sql);
    // The server's error code of the last failed statement ("40P01"); empty when none.
    const std::string& lastState() const { return FLastState; }

    // How long a statement waits for a row another connection holds (a counter taken by
    // another station), and for itself.
    static constexpr int lockWaitSeconds = 30;
    static constexpr int statementSeconds = 120;

private:
    struct Handle;
    explicit PgConnection(std::unique_ptr<Handle> handle);
    std::optional<PgRows> collect(std::string& error, const std::function<bool()>& stopAsked);
    bool awaitInput(std::string& error, const std::function<bool()>& stopAsked);

    std::unique_ptr<Handle> FHandle;
    std::string FLastState;
    bool FCancelAsked = false; // once per connection: a stopped station ends its statements
};
