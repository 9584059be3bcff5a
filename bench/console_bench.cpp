// The operator's console with a store the size of a live game's: 10,000 players (each with a
// WeChat binding, a progress snapshot and a month of logins) and 10,000 withdrawal applications,
// half of them waiting. Each benchmark is one signed-in request to a page's data over loopback,
// as the page's script sends it; every page must answer within 50 ms.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/CashApi.h"
#include "server/console/Store.h"
#include "support/TestKit.h"

namespace {

using engine::json::Value;

constexpr int kPlayers = 10000;
constexpr int kApplications = 10000;
constexpr std::int64_t kNow = 1797508800;  // 2026-12-17 12:00:00 UTC

// Members are destroyed in reverse order: the client goes first, then the server, and the
// directory holding its database last. Keep dir declared above server. A constructor that gives up
// early leaves http null or session empty, and Page tests both before it sends anything.
struct BenchConsole {
    testkit::TempDir dir{"eggidle-console-bench"};
    std::unique_ptr<server::LocalServer> server;
    std::unique_ptr<httplib::Client> http;
    httplib::Headers session;

    BenchConsole() {
        server::ServerOptions o;
        o.database = dir.path() / "server.db";
        o.settings = Value{
            {"cash",
             {{"key", "0123456789abcdef"}, {"iv", "fedcba9876543210"}, {"salt", "saltsaltsalt"}}}};
        // The server's clock counts milliseconds while kNow is in seconds. It stands still, so the
        // seeded rows keep the same age however long the run takes.
        o.clock = [] { return kNow * 1000; };
        o.console = server::console::ConsoleOptions{};
        auto started = server::LocalServer::Start(std::move(o));
        if (!started) return;
        server = std::move(*started);
        // Rows and operator go straight into the server's database; the operator has to exist
        // before the sign-in below can succeed.
        Fill(server->context().db());
        (void)server::console::AddOperator(server->context().db(), "bench", "bench password", kNow);
        http = std::make_unique<httplib::Client>("127.0.0.1", server->consolePort());
        // Page sends its requests through this one client, so an iteration needn't pay for a new
        // connection.
        http->set_keep_alive(true);
        auto r = http->Post("/api/session", R"({"name":"bench","password":"bench password"})",
                            "application/json");
        if (!r || r->status != 200) return;
        const std::string cookie = r->get_header_value("Set-Cookie");
        // Only the name=value part goes back to the server; the cookie's attributes start at the
        // first semicolon. Without one, find gives npos and substr keeps the whole text.
        session = {{"Cookie", cookie.substr(0, cookie.find(';'))}};
    }

    // Seeds everything inside a single transaction, which spares a commit for each of the many
    // thousand inserts. Accounts are inserted without an id, yet the rows that refer to them use
    // i, so this relies on a fresh database numbering accounts from 1 in insertion order.
    static void Fill(server::Database& db) {
        (void)db.Run([](server::Transaction& tx) {
            const std::string progress =
                R"({"userInfo":{"level":12,"coin":4.5e8,"diamond":30,)"
                R"("stationLv":[20,18,11,4,0,0,0,0,0,0,0,0],"maxEggLv":20}})";
            for (int i = 1; i <= kPlayers; ++i) {
                // Spreads sign-ups over 60 days, and the extra i seconds keep the times distinct:
                // player 4321 joined one day (4321 % 60 = 1) and 4321 seconds before kNow.
                const std::int64_t created = kNow - (i % 60) * 86400 - i;
                auto a = tx.Prepare(
                    "INSERT INTO accounts(udid, coins, chips, created_at, last_login, progress) "
                    "VALUES(?, ?, ?, ?, ?, ?)");
                a.Bind(1, "device-" + std::to_string(i)).Bind(2, 500).Bind(3, i * 37 % 400000);
                a.Bind(4, created).Bind(5, kNow - i).Bind(6, progress);
                a.Run();
                auto w = tx.Prepare(
                    "INSERT INTO wechat(unionid, user_id, open_id, nickname, headimgurl, sex, "
                    "province, city, country, bound_at) VALUES(?, ?, ?, ?, '', 1, '', '', 'CN', "
                    "?)");
                w.Bind(1, "union-" + std::to_string(i)).Bind(2, i);
                w.Bind(3, "open-" + std::to_string(i)).Bind(4, "玩家" + std::to_string(i));
                w.Bind(5, created);
                w.Run();
                // d runs 0, 3, ... 27: ten login days for each player, 100,000 calls in all.
                for (int d = 0; d < 30; d += 3)
                    server::cash::AddDailyCount(tx, i, "login",
                                                server::cash::LocalDay(kNow - d * 86400), 2);
            }
            for (int i = 1; i <= kApplications; ++i) {
                const std::int64_t at = kNow - (i % 45) * 86400 - i;
                // Odd i is in progress (5,000 rows), even i not divisible by 4 is paid (2,500),
                // and multiples of 4 are rejected (2,500).
                const int status = i % 2   ? server::cash::kApplicationInProgress
                                   : i % 4 ? server::cash::kApplicationPaid
                                           : server::cash::kApplicationRejected;
                auto st = tx.Prepare(
                    "INSERT INTO applications(user_id, rule_id, freeze_amount, out_amount, "
                    "out_type, name, account, holder, status, created_at, updated_at) "
                    "VALUES(?, 4, 100000, '10', 2, '支付宝提现', '13800138000', '张三', ?, ?, ?)");
                // Each player gets exactly one application: i = 1 goes to player 2, and i = 10000
                // wraps round to player 1.
                st.Bind(1, 1 + i % kPlayers).Bind(2, status).Bind(3, at).Bind(4, at + 3600);
                st.Run();
            }
        });
    }

    // Built on the first call and shared by the benchmarks after it, so the costly seeding happens
    // once per process.
    static BenchConsole& Get() {
        static BenchConsole c;
        return c;
    }
};

// Fetches the console before the timed loop, which keeps the first benchmark's seeding out of its
// figures. A failed request ends the benchmark with an error, so a quick refusal can't pass for a
// fast page.
void Page(benchmark::State& state, const std::string& path) {
    auto& c = BenchConsole::Get();
    if (!c.http || c.session.empty()) {
        state.SkipWithError("console did not start");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto r = c.http->Get(path, c.session);
        if (!r || r->status != 200) {
            state.SkipWithError(("no answer from " + path).c_str());
            return;
        }
        bytes = r->body.size();
    }
    // The body size of the last answer only, since each iteration overwrites it.
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ConsoleApplicationsWaiting(benchmark::State& s) {
    Page(s, "/api/applications?status=applied");
}
void BM_ConsoleApplicationsAllLastPage(benchmark::State& s) {
    Page(s, "/api/applications?status=all&page=199");
}
// Takes its day from the same LocalDay that keyed the login counts. The 223 applications with i %
// 45 == 3 were created at most 9993 seconds before the instant used here.
void BM_ConsoleApplicationsOneDay(benchmark::State& s) {
    Page(s, "/api/applications?status=all&day=" + server::cash::LocalDay(kNow - 3 * 86400));
}
// Eleven seeded nicknames contain this text: number 999 and numbers 9990 to 9999.
void BM_ConsolePlayersByNickname(benchmark::State& s) {
    Page(s, "/api/players?q=%E7%8E%A9%E5%AE%B6999");  // 玩家999: a scan of every nickname
}
// Just one seeded device matches, as the numbers stop at 10000.
void BM_ConsolePlayersByDevice(benchmark::State& s) {
    Page(s, "/api/players?q=device-4321");
}
// This player has a binding, ten login days and one rejected application, the one seeded with i =
// 4320.
void BM_ConsolePlayerDetail(benchmark::State& s) {
    Page(s, "/api/player?id=4321");
}
// Reaches further back than the seed: sign-ups go back about 59 days, applications 44 and logins
// 27, so the oldest days asked for have no seeded rows.
void BM_ConsoleActivity90Days(benchmark::State& s) {
    Page(s, "/api/activity?days=90");
}
void BM_ConsoleAuditLog(benchmark::State& s) {
    Page(s, "/api/audit");
}
void BM_ConsoleApplicationsHtml(benchmark::State& s) {
    Page(s, "/applications");
}

BENCHMARK(BM_ConsoleApplicationsWaiting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleApplicationsAllLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleApplicationsOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsolePlayersByNickname)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsolePlayersByDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsolePlayerDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleActivity90Days)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleAuditLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleApplicationsHtml)->Unit(benchmark::kMillisecond);

}  // namespace
