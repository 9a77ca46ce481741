#include "PgCluster.h"

#include "LoopbackTcp.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

// Where the tools run as: the server refuses to run as root.
std::string asServerUser(const std::string& command)
{
    return ::geteuid() == 0 ? "runuser -u nobody -- " + command : command;
}

} // namespace

PgCluster::PgCluster()
{
    // The server's user must reach the folder: under root, /tmp rather than a TMPDIR of root's own.
    const std::string base = ::geteuid() == 0 ? std::string("/tmp") : std::filesystem::temp_directory_path().string();
    std::string folder = base + "/pg-test-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        FWhy = "no temporary folder";
        return;
    }
    FFolder = folder;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(FFolder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            FWhy = "the folder cannot be given to the user nobody";
            return;
        }
    }
    if (!run(asServerUser(std::string(PG_BIN_DIR) + "/initdb -D " + FFolder + "/data -U admin --auth=trust --no-sync "
                          "--no-instructions >" + FFolder + "/initdb.log 2>&1"))) {
        FWhy = "initdb failed (" + FFolder + "/initdb.log)";
        return;
    }
    std::ofstream(FFolder + "/data/pg_hba.conf", std::ios::trunc)
        << "local all all trust\n"
           "host all admin 127.0.0.1/32 trust\n"
           "host all all 127.0.0.1/32 scram-sha-256\n";
    if (!start()) {
        FWhy = "the server did not start (" + FFolder + "/server.log)";
        return;
    }
    if (query("CREATE DATABASE line") .empty() ||
        query("CREATE ROLE station LOGIN PASSWORD '" + std::string(stationPassword) + "'").empty() ||
        query("ALTER DATABASE line OWNER TO station").empty()) {
        FWhy = "the database and its role could not be made";
        stop();
    }
}

PgCluster::~PgCluster()
{
    stop();
    if (!FFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
}

std::string PgCluster::adminUri() const
{
    return "postgresql://admin@127.0.0.1:" + std::to_string(FPort) + "/line";
}

std::string PgCluster::stationUri() const
{
    return "postgresql://station@127.0.0.1:" + std::to_string(FPort) + "/line";
}

bool PgCluster::start()
{
    // A port free a moment ago may be taken meanwhile: a few tries. Started again, the
    // server keeps its port, as a real one does.
    const bool again = FPort != 0;
    for (int attempt = 0; attempt < (again ? 1 : 3) && !FRunning; ++attempt) {
        if (!again)
            FPort = freeLoopbackPort();
        FRunning = run(asServerUser(std::string(PG_BIN_DIR) + "/pg_ctl -D " + FFolder + "/data -l " + FFolder +
                                    "/server.log -w -t 60 -o '-c listen_addresses=127.0.0.1 -c port=" +
                                    std::to_string(FPort) + " -c unix_socket_directories=" + FFolder +
                                    " -c fsync=off -c max_connections=60' start >/dev/null 2>&1"));
    }
    return FRunning;
}

bool PgCluster::stop()
{
    if (!FRunning)
        return true;
    FRunning = !run(asServerUser(std::string(PG_BIN_DIR) + "/pg_ctl -D " + FFolder +
                                 "/data -m immediate -w stop >/dev/null 2>&1"));
    return !FRunning;
}

std::string PgCluster::query(const std::string& sql) const
{
    const std::string sqlFile = FFolder + "/query.sql";
    std::ofstream(sqlFile, std::ios::trunc) << sql << ";\n";
    const std::string command = "psql -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::to_string(FPort) +
                                " -U admin -d " + (sql.rfind("CREATE DATABASE", 0) == 0 ? "postgres" : "line") +
                                " -f " + sqlFile + " 2>&1; echo \"exit=$?\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    const size_t status = out.rfind("exit=");
    if (status == std::string::npos || out.compare(status, 7, "exit=0\n") != 0)
        return "";
    // "ok" stands for a statement that returns no rows.
    const std::string rows = out.substr(0, status);
    return rows.empty() ? "ok" : rows;
}

bool PgCluster::run(const std::string& command) const { return std::system(command.c_str()) == 0; }
