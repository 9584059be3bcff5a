// eggidle-server: the local server on its own, for trying the game against a server that is
// stopped, restarted or told to misbehave.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/services/settings/Settings.h"
#include "server/Server.h"
#include "server/analytics/Analytics.h"
#include "server/core/Database.h"

namespace {

void Usage() {
    std::printf(
        "usage: eggidle-server [--port N] [--db FILE] [--host ADDR] [--settings FILE]\n"
        "                      [--faults FILE] [--seed N] [--reports]\n"
        "  --port N         port to listen on (default 8765; 0 picks a free one)\n"
        "  --db FILE        the SQLite database (default eggidle-server.db)\n"
        "  --host ADDR      address to listen on (default 127.0.0.1: this machine only)\n"
        "  --settings FILE  the game's settings document with the cash keys and the server's\n"
        "                   rules (default: the settings the game ships)\n"
        "  --faults FILE    a fault plan to inject (docs/server.md)\n"
        "  --seed N         seed of the server's draws\n"
        "  --reports        print the analytics reports stored in --db, oldest first, one\n"
        "                   line each (path, then the form as JSON), and exit\n");
}

bool ParseInt(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The stored analytics reports of a database, without starting the server.
int PrintReports(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        std::fprintf(stderr, "eggidle-server: no database %s\n", file.string().c_str());
        return 1;
    }
    auto db = server::Database::Open(file);
    if (!db) {
        std::fprintf(stderr, "eggidle-server: %s\n", db.error().c_str());
        return 1;
    }
    // A database the server never ran analytics on has no table yet.
    (void)(*db)->Exec(server::analytics::kReportsSchema);
    auto reports = server::analytics::ReadReports(**db);
    if (!reports) {
        std::fprintf(stderr, "eggidle-server: %s\n", reports.error().c_str());
        return 1;
    }
    for (const auto& r : *reports)
        std::printf("%lld %s %s\n", static_cast<long long>(r.at), r.path.c_str(), r.fields.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    options.port = 8765;
    options.database = "eggidle-server.db";
    std::string settingsFile = EGGIDLE_BUILT_SETTINGS;
    std::string faultsFile;
    bool printReports = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "eggidle-server: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (arg == "--port") {
            if (!ParseInt(value(), 0, 65535, n)) {
                std::fprintf(stderr, "eggidle-server: --port takes 0..65535\n");
                return 2;
            }
            options.port = static_cast<int>(n);
        } else if (arg == "--db") {
            options.database = value();
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--settings") {
            settingsFile = value();
        } else if (arg == "--reports") {
            printReports = true;
        } else if (arg == "--faults") {
            faultsFile = value();
        } else if (arg == "--seed") {
            if (!ParseInt(value(), 1, INT64_MAX, n)) {
                std::fprintf(stderr, "eggidle-server: --seed takes a positive number\n");
                return 2;
            }
            options.seed = static_cast<std::uint64_t>(n);
        } else {
            std::fprintf(stderr, "eggidle-server: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }

    if (printReports) return PrintReports(options.database);

    engine::Settings settings;
    if (auto s = settings.Load(settingsFile); !s.ok()) {
        std::fprintf(stderr, "eggidle-server: %s\n", s.error().c_str());
        return 1;
    }
    options.settings = settings.document();
    if (!faultsFile.empty()) {
        auto plan = server::FaultPlan::FromFile(faultsFile);
        if (!plan) {
            std::fprintf(stderr, "eggidle-server: %s\n", plan.error().c_str());
            return 1;
        }
        options.faults = *plan;
    }

    // The signals are waited for on this thread; the request threads never see them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    auto started = server::LocalServer::Start(std::move(options));
    if (!started) {
        std::fprintf(stderr, "eggidle-server: %s\n", started.error().c_str());
        return 1;
    }
    auto& srv = **started;
    std::printf("eggidle-server listening on %s\n", srv.baseUrl().c_str());
    std::printf("  cash.url   %s/api\n  cash.s3    %s/s3/config.json\n  webTimeUrl %s/\n",
                srv.baseUrl().c_str(), srv.baseUrl().c_str(), srv.baseUrl().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    std::printf("eggidle-server: stopping\n");
    srv.Stop();
    return 0;
}
