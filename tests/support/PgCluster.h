#pragma once
// A PostgreSQL server of a test's own: a cluster made in a temporary folder (as an
// unprivileged user where the test runs as root), listening on a free loopback port.
#include <string>

class PgCluster {
public:
    // Makes and starts the cluster; ok() says whether it runs.
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool ok() const { return FRunning; }
    const std::string& why() const { return FWhy; }

    // The database "line" as its owner, who needs no password.
    std::string adminUri() const;
    // The database "line" as the role "station", whose password is stationPassword
    // (given through PGPASSWORD).
    std::string stationUri() const;
    static constexpr const char* stationPassword = "Pw-of-the-line-7c41";

    // Stops the server at once (as a crash or a pulled cable would), or starts it again.
    bool stop();
    bool start();
    // Runs SQL as the owner; its output (psql's unaligned rows), or "" when it failed.
    std::string query(const std::string& sql) const;

private:
    bool run(const std::string& command) const;

    std::string FFolder;
    int FPort = 0;
    bool FRunning = false;
    std::string FWhy;
};
