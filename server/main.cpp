// eggidle-server: the local server on its own, for trying the game against a server that is
// stopped, restarted or told to misbehave.

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/Services.h"
#include "engine/services/settings/Settings.h"
#include "server/Server.h"
#include "server/analytics/Analytics.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/core/Database.h"

namespace {

void Usage() {
    std::printf(
        "usage: eggidle-server [--port N] [--db FILE] [--host ADDR] [--settings FILE]\n"
        "                      [--faults FILE] [--seed N] [--reports]\n"
        "       eggidle-server COMMAND [--db FILE]\n"
        "  --port N         port to listen on (default 8765; 0 picks a free one)\n"
        "  --db FILE        the SQLite database (default eggidle-server.db)\n"
        "  --host ADDR      address to listen on (default 127.0.0.1: this machine only)\n"
        "  --settings FILE  the game's settings document with the cash keys and the server's\n"
        "                   rules (default: the settings the game ships)\n"
        "  --faults FILE    a fault plan to inject (docs/server.md)\n"
        "  --seed N         seed of the server's draws\n"
        "  --reports        print the analytics reports stored in --db, oldest first, one\n"
        "                   line each (path, then the form as JSON), and exit\n"
        "\n"
        "Operator commands, on the database of a server that may be running (the game's\n"
        "embedded server keeps it in <data-dir>/server.db):\n"
        "  applications         list the withdrawal applications, oldest first: id, user,\n"
        "                       rule, channel, coupons, yuan, status, applied and settled\n"
        "                       times (UTC), the payee (masked)\n"
        "  pay ID               pay an application in progress (status 4)\n"
        "  reject ID            reject an application in progress (status 10); its coupons\n"
        "                       go back to the account\n"
        "  grant-coupons USER N add N red-envelope coupons to account USER; the game shows\n"
        "                       them with the next balance the server sends it (its next\n"
        "                       start, or the next diamond or coupon it spends or earns)\n"
        "  codes                the verification codes texted and not used yet\n"
        "A refused command (no such application, paid twice, ...) says why and exits 1.\n");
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
    // Reading reports must never change the store: a damaged file is refused, not moved aside
    // and replaced by an empty one that would report nothing as if all were well.
    auto db = server::Database::OpenExisting(file);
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

std::string UtcTime(std::int64_t unixSeconds) {
    return unixSeconds <= 0 ? "-" : server::cash::UtcText(unixSeconds);
}

std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

int Refused(const std::string& why) {
    std::fprintf(stderr, "eggidle-server: %s\n", why.c_str());
    return 1;
}

void PrintApplication(const server::cash::ops::ApplicationRow& a) {
    std::printf(
        "%-5lld %-6lld %-4lld %-7s %-9lld %-6s %-9s %-19s  %-19s  %s\n",
        static_cast<long long>(a.id), static_cast<long long>(a.userId),
        static_cast<long long>(a.ruleId), a.outType == 1 ? "WeChat" : "Alipay",
        static_cast<long long>(a.coupons), a.outAmount.c_str(),
        server::cash::ops::StatusName(a.status), UtcTime(a.createdAt).c_str(),
        a.status == server::cash::kApplicationInProgress ? "-" : UtcTime(a.updatedAt).c_str(),
        a.payee.c_str());
}

/// An operator command: `args` are its words after the command's name.
int RunCommand(const std::string& command, const std::vector<std::string>& args,
               const std::filesystem::path& file) {
    namespace ops = server::cash::ops;
    long long id = 0, n = 0;
    const std::size_t wanted = command == "pay" || command == "reject"           ? 1
                               : command == "grant-coupons"                      ? 2
                               : command == "applications" || command == "codes" ? 0
                                                                                 : 99;
    if (wanted == 99) {
        std::fprintf(stderr, "eggidle-server: unknown command %s (see --help)\n", command.c_str());
        return 2;
    }
    if (args.size() != wanted) {
        std::fprintf(stderr, "eggidle-server: %s takes %zu value(s) (see --help)\n",
                     command.c_str(), wanted);
        return 2;
    }
    if (wanted >= 1 && !ParseInt(args[0].c_str(), 1, INT64_MAX, id)) {
        std::fprintf(stderr, "eggidle-server: %s: %s is not an id\n", command.c_str(),
                     args[0].c_str());
        return 2;
    }
    if (wanted == 2 && !ParseInt(args[1].c_str(), -INT32_MAX, INT32_MAX, n)) {
        std::fprintf(stderr, "eggidle-server: grant-coupons: %s is not a number of coupons\n",
                     args[1].c_str());
        return 2;
    }
    auto db = server::Database::OpenExisting(file);
    if (!db) return Refused(db.error());
    if (command == "applications") {
        auto rows = ops::ListApplications(**db);
        if (!rows) return Refused(rows.error());
        std::printf("%-5s %-6s %-4s %-7s %-9s %-6s %-9s %-19s  %-19s  %s\n", "id", "user", "rule",
                    "channel", "coupons", "yuan", "status", "applied (UTC)", "settled (UTC)",
                    "payee");
        for (const auto& a : *rows) PrintApplication(a);
        return 0;
    }
    if (command == "pay" || command == "reject") {
        auto row = command == "pay" ? ops::Pay(**db, id, NowSeconds())
                                    : ops::Reject(**db, id, NowSeconds());
        if (!row) return Refused(row.error());
        if (command == "pay")
            std::printf("application %lld paid: %s yuan to %s\n", id, row->outAmount.c_str(),
                        row->payee.c_str());
        else
            std::printf("application %lld rejected: %lld coupons back to account %lld\n", id,
                        static_cast<long long>(row->coupons), static_cast<long long>(row->userId));
        return 0;
    }
    if (command == "grant-coupons") {
        auto balance = ops::GrantCoupons(**db, id, n);
        if (!balance) return Refused(balance.error());
        std::printf("account %lld now has %lld coupons\n", id, static_cast<long long>(*balance));
        return 0;
    }
    const auto outbox = file.parent_path() / "server-sms.jsonl";
    auto codes = ops::PendingCodes(**db, outbox, NowSeconds());
    if (!codes) return Refused(codes.error());
    if (codes->empty()) std::printf("no verification code waiting\n");
    for (const auto& c : *codes)
        std::printf("%s  user %lld  sent %s UTC%s  %s\n", c.phone.c_str(),
                    static_cast<long long>(c.userId), UtcTime(c.sentAt).c_str(),
                    c.expired ? "  (expired)" : "",
                    c.text.empty() ? "(no copy of the message)" : c.text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    options.port = 8765;
    options.database = "eggidle-server.db";
    // An installed server reads the settings installed beside it; one in a build tree, its
    // checkout's.
    std::string settingsFile = EGGIDLE_BUILT_SETTINGS;
    if (auto installed = engine::Services::InstalledAssetsDir(); !installed.empty())
        settingsFile = (installed / "settings.json").string();
    std::string faultsFile;
    bool printReports = false;
    std::string command;
    std::vector<std::string> commandArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-' ||
            (!command.empty() && arg.size() > 1 &&
             std::isdigit(static_cast<unsigned char>(arg[1])))) {
            // The command's name, then its values (a negative grant takes coupons away).
            if (command.empty())
                command = arg;
            else
                commandArgs.push_back(arg);
            continue;
        }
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
    if (!command.empty()) return RunCommand(command, commandArgs, options.database);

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
