#pragma once

// A PostgreSQL cluster for tests, and a fresh database in it for each test. Under ctest one
// cluster serves every test program of the run (the pg.start fixture in tests/CMakeLists.txt
// writes its address to <build>/pg-cluster/conninfo); a test program run by hand starts one of
// its own on first use and stops it when it exits. Both are made by tests/support/pg_cluster.py.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace testkit {

class PgCluster {
  public:
    /// The cluster of this run; its error() says why when there is none.
    static PgCluster& Shared() {
        static PgCluster cluster;
        return cluster;
    }

    bool ok() const { return !admin_.empty(); }
    const std::string& error() const { return error_; }

    /// A new, empty database: its connection string. Gone with DropDatabase (or the cluster).
    std::string NewDatabase() {
        static std::atomic<int> counter{0};
        const std::string name =
            "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        if (!Admin("CREATE DATABASE " + name)) return {};
        return Address(name);
    }

    void DropDatabase(const std::string& conninfo) {
        const auto at = conninfo.rfind("dbname=");
        if (at == std::string::npos) return;
        Admin("DROP DATABASE IF EXISTS " + conninfo.substr(at + 7) + " WITH (FORCE)");
    }

    /// The connection string of database `name`.
    std::string Address(const std::string& name) const {
        std::string s = admin_;
        s.replace(s.rfind("dbname=postgres"), 15, "dbname=" + name);
        return s;
    }

    /// Runs one statement on the cluster's own database; the error text on failure.
    bool Admin(const std::string& sql, std::string* why = nullptr) {
        std::lock_guard lock(mutex_);
        PGconn* conn = PQconnectdb(admin_.c_str());
        bool done = false;
        if (PQstatus(conn) == CONNECTION_OK) {
            PGresult* r = PQexec(conn, sql.c_str());
            done = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!done && why) *why = PQresultErrorMessage(r);
            PQclear(r);
        } else if (why) {
            *why = PQerrorMessage(conn);
        }
        PQfinish(conn);
        return done;
    }

    ~PgCluster() {
        if (!ownState_.empty()) {
            const std::string stop = "python3 " + Script() + " stop " + ownState_ + " >/dev/null";
            (void)std::system(stop.c_str());
            std::error_code ec;
            std::filesystem::remove_all(ownState_, ec);
        }
    }

  private:
    PgCluster() {
        // The run's cluster, if ctest started one and it answers.
        const std::string shared = std::string(EGGIDLE_BINARY_DIR) + "/pg-cluster";
        if (Use(shared)) return;
        // Otherwise one of this program's own.
        char pattern[] = "/tmp/eggidle-pgstate-XXXXXX";
        if (!::mkdtemp(pattern)) {
            error_ = "no temporary folder for the PostgreSQL cluster";
            return;
        }
        ownState_ = pattern;
        const std::string start =
            "python3 " + Script() + " start " + ownState_ + " >" + ownState_ + "/start.log 2>&1";
        if (std::system(start.c_str()) != 0 || !Use(ownState_)) {
            std::ifstream log(ownState_ + "/start.log");
            error_.assign(std::istreambuf_iterator<char>(log), {});
            if (error_.empty()) error_ = "the PostgreSQL cluster did not start";
        }
    }

    static std::string Script() {
        return std::string(EGGIDLE_SOURCE_DIR) + "/tests/support/pg_cluster.py";
    }

    bool Use(const std::string& state) {
        std::ifstream in(state + "/conninfo");
        std::string conninfo;
        if (!std::getline(in, conninfo) || conninfo.empty()) return false;
        PGconn* conn = PQconnectdb(conninfo.c_str());
        const bool up = PQstatus(conn) == CONNECTION_OK;
        PQfinish(conn);
        if (up) admin_ = conninfo;
        return up;
    }

    std::mutex mutex_;
    std::string admin_;
    std::string error_;
    std::string ownState_;
};

}  // namespace testkit
