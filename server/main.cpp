// eggidle-server: the local server on its own, for trying the game against a server that is
// stopped, restarted or told to misbehave.

#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Services.h"
#include "engine/services/settings/Settings.h"
#include "server/Server.h"
#include "server/analytics/Analytics.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/console/Actions.h"
#include "server/console/Store.h"
#include "server/core/Database.h"

namespace {

void Usage() {
    std::printf(
        "usage: eggidle-server [--port N] [--db STORE] [--host ADDR] [--settings FILE]\n"
        "                      [--faults FILE] [--seed N] [--threads N] [--pool N] [--reports]\n"
        "                      [--console PORT] [--console-bind ADDR]\n"
        "       eggidle-server COMMAND [--db STORE]\n"
        "  --port N         port to listen on (default 8765; 0 picks a free one)\n"
        "  --db STORE       the store: a SQLite file (default eggidle-server.db), or a\n"
        "                   PostgreSQL database that several server processes may share:\n"
        "                   postgresql://user@host:port/dbname, a connection string\n"
        "                   (\"host=... dbname=...\"), or postgresql:// alone for the\n"
        "                   PGHOST, PGDATABASE, ... environment variables\n"
        "  --threads N      request threads (default 8)\n"
        "  --pool N         connections to a PostgreSQL store (default: one per thread)\n"
        "  --host ADDR      address to listen on (default 127.0.0.1: this machine only)\n"
        "  --settings FILE  the game's settings document with the cash keys and the server's\n"
        "                   rules (default: the settings the game ships)\n"
        "  --faults FILE    a fault plan to inject (docs/server.md)\n"
        "  --seed N         seed of the server's draws\n"
        "  --console PORT   serve the operator's web console on PORT (0 picks a free one);\n"
        "                   off unless given\n"
        "  --console-bind ADDR  address of the console (default 127.0.0.1: this machine only)\n"
        "  --reports        print the analytics reports stored in --db, oldest first, one\n"
        "                   line each (path, then the form as JSON), and exit\n"
        "\n"
        "Operator commands, on the store of a server that may be running (the game's\n"
        "embedded server keeps it in <data-dir>/server.db):\n"
        "  migrate              bring the store's schema to this server's version and exit\n"
        "                       (a server also does this when it starts)\n"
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
        "  operator add NAME    add a console operator; asks for the password twice (or\n"
        "                       reads one line from standard input when it is not a terminal)\n"
        "  operator list        the console's operators\n"
        "  operator remove NAME remove an operator (their sessions end at once)\n"
        "  audit                every operator action, oldest first: when (UTC), who, from\n"
        "                       where, what\n"
        "pay, reject and grant-coupons are written to the audit log as the console's are.\n"
        "A refused command (no such application, paid twice, ...) says why and exits 1.\n");
}

// Reads a whole decimal number within lo..hi, both ends included. `out` is written only on
// success, so a caller's earlier value survives a refusal.
bool ParseInt(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would make a good number
    // look bad.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // `end == text` catches text with no digits, such as "" or "abc"; `*end` catches a tail, so
    // "80x" is refused and not read as 80. With 0..65535, "65535" passes and "65536" does not.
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
    // The first star opens the Result, the second the pointer it holds; the check above has to
    // come before either.
    auto reports = server::analytics::ReadReports(**db);
    if (!reports) {
        std::fprintf(stderr, "eggidle-server: %s\n", reports.error().c_str());
        return 1;
    }
    for (const auto& r : *reports)
        std::printf("%lld %s %s\n", static_cast<long long>(r.at), r.path.c_str(), r.fields.c_str());
    return 0;
}

// Zero and negative times stand for "no time" and print as a dash, so a table column never shows a
// date in 1970 for something that has not happened.
std::string UtcTime(std::int64_t unixSeconds) {
    return unixSeconds <= 0 ? "-" : server::cash::UtcText(unixSeconds);
}

// Whole seconds since 1970, the unit UtcTime prints and the console and cash calls below are
// given.
std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Returns the exit code so that a caller can write `return Refused(...)`. Code 1 means the command
// was understood but could not be done; wrong words on the command line exit with 2.
int Refused(const std::string& why) {
    std::fprintf(stderr, "eggidle-server: %s\n", why.c_str());
    return 1;
}

// One row of the `applications` table. The column widths are repeated in the heading RunCommand
// prints, so the two formats must change together. An outType other than 1 prints as Alipay. While
// an application is in progress its updatedAt is not a settling time, so that column shows a dash.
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

/// Who acts from the command line, for the audit log: the user running the command.
server::console::Actor CommandLineActor() {
    // getpwuid gives null for a user id with no account entry, as happens in containers; the log
    // then names the actor by number, for example "uid 1000". The effective id is used, so under
    // sudo the entry names the user the command runs as.
    const passwd* pw = getpwuid(geteuid());
    return {pw && pw->pw_name ? pw->pw_name : "uid " + std::to_string(geteuid()), "command line"};
}

/// A password from the terminal, without echo; nothing when the terminal cannot be read.
std::optional<std::string> AskHidden(const char* prompt) {
    // The prompt goes to standard error, which keeps it out of output that is piped or saved.
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios saved{};
    // tcgetattr fails when standard input is not a terminal. The line is then read as it comes,
    // with no settings to change or put back.
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        // Only the copy is changed; `saved` stays as it was so the terminal can be given back
        // exactly.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // Echo comes back before the result of the read is looked at: returning first at end of input
    // would leave the user's shell typing blind. The newline is printed because the Enter key was
    // not echoed either.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    // End of input with nothing typed gives no password; a bare Enter gives an empty one, which
    // NewPassword refuses by its length.
    if (!read) return std::nullopt;
    // getline drops the "\n" but keeps the "\r" of a Windows line ending, which would otherwise
    // become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

/// The password of a new operator: asked twice on a terminal, else one line of standard input.
std::optional<std::string> NewPassword(const std::string& name) {
    std::optional<std::string> password;
    if (isatty(STDIN_FILENO)) {
        password = AskHidden(("password for " + name + ": ").c_str());
        auto again = AskHidden("the same password again: ");
        // Checked before the comparison, since either answer may be missing and reading an empty
        // optional is undefined.
        if (!password || !again) return std::nullopt;
        if (*password != *again) {
            std::fprintf(stderr, "eggidle-server: the two passwords differ; nothing changed\n");
            return std::nullopt;
        }
    } else {
        std::string line;
        if (!std::getline(std::cin, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        password = line;
    }
    // Both ways of reading end here, so piped passwords obey the same limits. `password` is set by
    // now: each branch has either filled it or returned. The length is counted in bytes, limits
    // included: 7 is refused, 8 and 1024 pass.
    if (password->size() < 8 || password->size() > 1024) {
        std::fprintf(stderr, "eggidle-server: a password has 8 to 1024 characters\n");
        return std::nullopt;
    }
    return password;
}

/// operator add NAME | list | remove NAME.
int RunOperatorCommand(const std::vector<std::string>& args, const std::filesystem::path& file) {
    namespace console = server::console;
    // With no words after `operator` the verb is empty, matches nothing below and leads to the
    // usage line.
    const std::string verb = args.empty() ? "" : args[0];
    // The count includes the verb itself: `operator list` is 1 word, `operator add anna` is 2.
    // Zero marks an unknown verb, which is tested separately because args may be empty too and
    // would then match a count of 0.
    const std::size_t wanted = verb == "list" ? 1 : verb == "add" || verb == "remove" ? 2 : 0;
    if (wanted == 0 || args.size() != wanted) {
        std::fprintf(stderr, "eggidle-server: operator add NAME | list | remove NAME\n");
        return 2;
    }
    // The name is checked before the store is opened, so a mistyped one exits with 2 without
    // touching it.
    if (wanted == 2 && !console::IsOperatorName(args[1])) {
        std::fprintf(stderr,
                     "eggidle-server: an operator's name is 1 to 32 letters, digits, '.', '_' "
                     "or '-'\n");
        return 2;
    }
    auto db = server::Database::OpenExisting(file);
    if (!db) return Refused(db.error());
    const console::Actor by = CommandLineActor();
    // Writes the audit entry for add and remove, in a transaction of its own. Both call it after
    // their change has succeeded, so a refused command leaves no entry. Pay, reject and
    // grant-coupons do not use it: they hand the actor to the console's functions instead.
    auto audit = [&](const std::string& action, const std::string& name) {
        (void)(*db)->Run([&](server::Transaction& tx) {
            console::AppendAudit(
                tx, {0, NowSeconds(), by.name, by.address, action, "operator " + name, ""});
        });
    };
    if (verb == "list") {
        auto rows = console::ListOperators(**db);
        if (!rows) return Refused(rows.error());
        if (rows->empty()) std::printf("no operator yet\n");
        for (const auto& o : *rows)
            std::printf("%-32s added %s UTC  last signed in %s%s\n", o.name.c_str(),
                        UtcTime(o.createdAt).c_str(),
                        o.lastSignIn ? (UtcTime(o.lastSignIn) + " UTC").c_str() : "never",
                        o.lockedUntil > NowSeconds() ? "  (locked)" : "");
        return 0;
    }
    if (verb == "remove") {
        if (auto s = console::RemoveOperator(**db, args[1]); !s.ok()) return Refused(s.error());
        audit("remove operator", args[1]);
        std::printf("operator %s removed\n", args[1].c_str());
        return 0;
    }
    // Asked for only once the store is open, so nobody types a password twice to learn that the
    // store cannot be used.
    auto password = NewPassword(args[1]);
    if (!password) return 1;
    if (auto s = console::AddOperator(**db, args[1], *password, NowSeconds()); !s.ok())
        return Refused(s.error());
    audit("add operator", args[1]);
    std::printf("operator %s added\n", args[1].c_str());
    return 0;
}

/// An operator command: `args` are its words after the command's name.
int RunCommand(const std::string& command, const std::vector<std::string>& args,
               const std::filesystem::path& file) {
    namespace ops = server::cash::ops;
    long long id = 0, n = 0;
    // Goes first because its words are a verb and a name; the checks below expect a fixed count
    // and numbers.
    if (command == "operator") return RunOperatorCommand(args, file);
    // How many values each command takes; 99 marks a name that is not a command. A new command
    // needs its count here and its own branch below, ahead of the code for `codes`, which runs for
    // whatever is left.
    const std::size_t wanted = command == "pay" || command == "reject" ? 1
                               : command == "grant-coupons"            ? 2
                               : command == "applications" || command == "codes" ||
                                       command == "audit" || command == "migrate"
                                   ? 0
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
    // The first value is an application's id for pay and reject, an account's for grant-coupons.
    // Ids start at 1, so 0 and negative numbers are refused here.
    if (wanted >= 1 && !ParseInt(args[0].c_str(), 1, INT64_MAX, id)) {
        std::fprintf(stderr, "eggidle-server: %s: %s is not an id\n", command.c_str(),
                     args[0].c_str());
        return 2;
    }
    // Only grant-coupons takes two values. The amount may be negative: `grant-coupons 12 -50`
    // gives id 12 and n -50, which takes 50 coupons away.
    if (wanted == 2 && !ParseInt(args[1].c_str(), -INT32_MAX, INT32_MAX, n)) {
        std::fprintf(stderr, "eggidle-server: grant-coupons: %s is not a number of coupons\n",
                     args[1].c_str());
        return 2;
    }
    // Handled before OpenExisting below, because Migrate is given the store's address and opens it
    // itself.
    if (command == "migrate") {
        auto done = server::Database::Migrate(file);
        if (!done) return Refused(done.error());
        // `first` is the version found and `second` the version reached; when they are equal there
        // was nothing to do, which still counts as success.
        if (done->first == done->second)
            std::printf("%s is at schema version %d already\n",
                        server::DescribeStore(file.string()).c_str(), done->second);
        else
            std::printf("%s migrated from schema version %d to %d\n",
                        server::DescribeStore(file.string()).c_str(), done->first, done->second);
        return 0;
    }
    // The remaining commands share this connection. The store has to exist already: an operator's
    // command with a wrong --db reports an error.
    auto db = server::Database::OpenExisting(file);
    if (!db) return Refused(db.error());
    if (command == "applications") {
        auto rows = ops::ListApplications(**db);
        if (!rows) return Refused(rows.error());
        // The same widths as PrintApplication's format. The heading is printed even when there are
        // no applications.
        std::printf("%-5s %-6s %-4s %-7s %-9s %-6s %-9s %-19s  %-19s  %s\n", "id", "user", "rule",
                    "channel", "coupons", "yuan", "status", "applied (UTC)", "settled (UTC)",
                    "payee");
        for (const auto& a : *rows) PrintApplication(a);
        return 0;
    }
    const server::console::Actor by = CommandLineActor();
    if (command == "pay" || command == "reject") {
        // The actor goes along with the call, and the time is taken once for the action. Whether
        // the application may still be paid or rejected is decided in there; a second payment
        // comes back as an error.
        auto outcome = command == "pay"
                           ? server::console::PayApplication(**db, by, id, NowSeconds())
                           : server::console::RejectApplication(**db, by, id, NowSeconds());
        if (!outcome.result) return Refused(outcome.result.error());
        // A reference to the Result, not a copy, so `row->` reads the application as the call
        // returned it.
        const auto& row = outcome.result;
        if (command == "pay")
            std::printf("application %lld paid: %s yuan to %s\n", id, row->outAmount.c_str(),
                        row->payee.c_str());
        else
            std::printf("application %lld rejected: %lld coupons back to account %lld\n", id,
                        static_cast<long long>(row->coupons), static_cast<long long>(row->userId));
        return 0;
    }
    if (command == "grant-coupons") {
        auto outcome = server::console::GrantToPlayer(
            **db, by, id, server::console::Grantable::Coupons, n, "", NowSeconds());
        // On success the result carries the account's balance after the grant, so the line below
        // shows the new total and not the amount added.
        if (!outcome.result) return Refused(outcome.result.error());
        std::printf("account %lld now has %lld coupons\n", id,
                    static_cast<long long>(outcome.result->chips));
        return 0;
    }
    if (command == "audit") {
        // The pages arrive newest first and the command promises oldest first, so all of them are
        // gathered before the first line is printed.
        std::vector<server::console::AuditEntry> all;
        for (std::int64_t offset = 0;; offset += 1000) {
            auto page = server::console::ListAudit(**db, offset, 1000, nullptr);
            if (!page) return Refused(page.error());
            all.insert(all.end(), page->begin(), page->end());
            // A page that is not full is the last. With 2500 entries the offsets are 0, 1000 and
            // 2000, and the third page, holding 500, ends the loop; with exactly 2000 the third
            // page is empty and does the same.
            if (page->size() < 1000) break;
        }
        if (all.empty()) std::printf("no operator action yet\n");
        // Walks backwards to turn newest first into oldest first.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            std::printf("%-5lld %s UTC  %-16s %-15s %-16s %-16s %s\n",
                        static_cast<long long>(it->id), UtcTime(it->at).c_str(), it->who.c_str(),
                        it->address.c_str(), it->action.c_str(), it->target.c_str(),
                        it->detail.c_str());
        return 0;
    }
    // The server keeps its outbox beside a SQLite file; beside a shared PostgreSQL store there is
    // no folder, and each process keeps it in its working directory (run this command there).
    const auto outbox = server::IsPostgresAddress(file.string())
                            ? std::filesystem::path("server-sms.jsonl")
                            : file.parent_path() / "server-sms.jsonl";
    // Reached only for `codes`. For a bare file name such as eggidle-server.db the parent path is
    // empty, so the outbox is looked for in the working directory; for saves/a.db it is
    // saves/server-sms.jsonl. The store knows which codes are pending, the outbox holds the
    // messages' text, and a code without a message there is still listed.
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
    std::string consoleBind;
    std::string command;
    std::vector<std::string> commandArgs;
    // Options and command words may be mixed in any order; they are only collected here and acted
    // on after the loop, so `pay 3 --db x.db` and `--db x.db pay 3` do the same.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A word starting with a dash is normally an option. Once a command is known, a dash
        // followed by a digit is a value instead, so the -50 of `grant-coupons 12 -50` gets
        // through, while -50 before any command is an unknown option. The cast is needed because
        // isdigit is undefined for negative char values.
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
        // Takes the next word as the option's value and moves `i` past it, so each branch must
        // call it just once. The word is taken whatever it looks like: in `--port --db` the port's
        // value is "--db", which ParseInt then refuses. The pointers it returns stay valid, as
        // argv lasts as long as the program.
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
        } else if (arg == "--threads" || arg == "--pool") {
            // Both options share the check and the range; the option's name then picks the field
            // that is set.
            if (!ParseInt(value(), 1, 1024, n)) {
                std::fprintf(stderr, "eggidle-server: %s takes 1..1024\n", arg.c_str());
                return 2;
            }
            (arg == "--threads" ? options.threads : options.storePool) = static_cast<int>(n);
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--settings") {
            settingsFile = value();
        } else if (arg == "--console") {
            if (!ParseInt(value(), 0, 65535, n)) {
                std::fprintf(stderr, "eggidle-server: --console takes 0..65535\n");
                return 2;
            }
            // The console's options exist only if --console was given, which is how the server
            // knows to serve it. Giving the option twice keeps the same object and the later port
            // wins.
            if (!options.console) options.console.emplace();
            options.console->port = static_cast<int>(n);
        } else if (arg == "--console-bind") {
            // Kept aside because --console may come later on the line; it is moved into the
            // options after the loop.
            consoleBind = value();
        } else if (arg == "--reports") {
            printReports = true;
        } else if (arg == "--faults") {
            faultsFile = value();
        } else if (arg == "--seed") {
            // Starts at 1, so the conversion to an unsigned number below cannot change the value.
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

    if (!consoleBind.empty()) {
        if (!options.console) {
            std::fprintf(stderr, "eggidle-server: --console-bind needs --console PORT\n");
            return 2;
        }
        options.console->bind = consoleBind;
    }
    // Reports and commands end here, before the settings are loaded, so they work without a
    // readable settings file. If both are given, the reports win and the command is not run.
    if (printReports) return PrintReports(options.database);
    if (!command.empty()) return RunCommand(command, commandArgs, options.database);

    engine::Settings settings;
    if (auto s = settings.Load(settingsFile); !s.ok()) {
        std::fprintf(stderr, "eggidle-server: %s\n", s.error().c_str());
        return 1;
    }
    options.settings = settings.document();
    // The plan is read before the server starts, so a bad file stops the program with nothing
    // listening yet.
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
    // Has to come before Start: a new thread inherits the signal mask of the thread that creates
    // it, so threads made earlier could still be killed by Ctrl-C. Blocking is also what sigwait
    // below requires. A signal that arrives during the start stays pending and is taken there.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    // Copied now because `options` is moved into Start on the next line and must not be read
    // afterwards.
    const std::filesystem::path dbFile = options.database;
    auto started = server::LocalServer::Start(std::move(options));
    if (!started) {
        std::fprintf(stderr, "eggidle-server: %s\n", started.error().c_str());
        return 1;
    }
    // Refers to the server held by `started`, which therefore has to live until the end of main.
    auto& srv = **started;
    // A console that could not be served does not make Start fail; it is reported here. The
    // program then exits, so an operator who asked for a console never gets a server running
    // without one.
    if (!srv.consoleError().empty()) {
        std::fprintf(stderr, "eggidle-server: %s\n", srv.consoleError().c_str());
        return 1;
    }
    std::printf("eggidle-server listening on %s\n", srv.baseUrl().c_str());
    std::printf("  cash.url   %s/api\n  cash.s3    %s/s3/config.json\n  webTimeUrl %s/\n",
                srv.baseUrl().c_str(), srv.baseUrl().c_str(), srv.baseUrl().c_str());
    // Zero means there is no console. The port is asked of the server, not taken from the options,
    // since `--console 0` leaves the choice to it.
    if (srv.consolePort() != 0) {
        // Choosing between a temporary and a variable makes a new string, and binding it to a
        // const reference keeps that string alive to the end of the block.
        const std::string& bind = consoleBind.empty() ? std::string("127.0.0.1") : consoleBind;
        const bool v6 = bind.find(':') != std::string::npos;
        std::printf("  console    http://%s:%d/\n", (v6 ? "[" + bind + "]" : bind).c_str(),
                    srv.consolePort());
        // The hint appears only when the list was read and is empty; if it cannot be read, the
        // server carries on without a word about operators.
        auto operators = server::console::ListOperators(srv.context().db());
        if (operators && operators->empty())
            // A PostgreSQL address may hold a password: it is not printed back.
            std::printf(
                "  no console operator yet: eggidle-server operator add NAME --db %s\n",
                server::IsPostgresAddress(dbFile.string()) ? "STORE" : dbFile.string().c_str());
    }
    // Standard output is held in a buffer when it goes to a pipe or a file. Without the flush, a
    // script waiting for the address would see nothing until the server stopped.
    std::fflush(stdout);
    int sig = 0;
    // Sleeps until SIGINT or SIGTERM arrives. It returns normally on this thread, not inside a
    // signal handler, so printing and Stop may do ordinary work afterwards.
    sigwait(&stop, &sig);
    std::printf("eggidle-server: stopping\n");
    srv.Stop();
    return 0;
}
