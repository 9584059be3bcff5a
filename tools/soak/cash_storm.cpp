// eggidle-cash-storm: many players cashing out at once against one local server, with operators
// paying and rejecting beside them, then a check of the store.
//
// Starts a server in this process on a file store (real HTTP on loopback, the game's sealed and
// signed forms). Players come in pairs that share one account and token (two devices' worth of
// requests on one balance): each binds WeChat with a union id drawn from a small shared pool (so
// accounts race for the same union id), applies for WeChat and Alipay rules, reads its history.
// Operator threads, each on a connection of its own as `eggidle-server pay/reject` would be,
// pay and reject the applications they list (a pass every 20 ms), several of them racing for the
// same one. Then:
//   - every account's coupons = its start + coupons given back by rejections − every accepted
//     application's coupons, and the accepted applications are exactly the answers with code 0;
//   - no application was settled (paid or rejected) by more than one operator call, and every
//     settled one by exactly one;
//   - no union id is bound to two accounts, and no account to two union ids.
// Exit status 0 when every request got an answer (no transport failure, no 500) and every check
// holds.
//
//     eggidle-cash-storm [--clients N] [--rounds N] [--operators N] [--server-threads N] [--seed N]

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/cash/Wire.h"

namespace {

using engine::json::Value;
namespace ops = server::cash::ops;

const server::cash::CashKeys kKeys{"0123456789abcdef", "fedcba9876543210", "saltsaltsalt"};
constexpr std::int64_t kStartCoupons = 120000;
constexpr int kUnionPool = 12;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long Arg(int argc, char** argv, const char* name, long long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name) return std::strtoll(argv[i + 1], nullptr, 10);
    return fallback;
}

/// One account as both of its players see it.
struct Account {
    std::mutex mutex;
    std::int64_t userId = 0;
    std::string token;
    std::string openId;  // of the union id last bound with code 0 (either twin)
    std::atomic<long long> accepted{0};
    std::atomic<bool> ready{false};
};

class Player {
  public:
    Player(int port, const server::cash::BodyCipher& cipher)
        : http_("127.0.0.1", port), cipher_(cipher) {
        http_.set_tcp_nodelay(true);
        http_.set_read_timeout(30, 0);
        http_.set_connection_timeout(10, 0);
    }

    /// The answer's code; -1 for no answer, -500 for an HTTP error or an unreadable body (500 in
    /// the envelope is the server's own database failure).
    int Post(const std::string& path, const Value& body, Account& account, Value* data = nullptr) {
        std::int64_t userId;
        std::string token;
        {
            std::lock_guard lock(account.mutex);
            userId = account.userId;
            token = account.token;
        }
        auto sealed = server::cash::SealRequest(cipher_, kKeys.salt, engine::json::Dump(body),
                                                userId, NowSeconds());
        auto r = http_.Post(path, httplib::Headers{{"Authorization", token}},
                            httplib::Params{{"data", sealed.data},
                                            {"signature", sealed.signature},
                                            {"timestamp", sealed.timestamp}});
        ++requests;
        if (!r) {
            lastError = httplib::to_string(r.error());
            return -1;
        }
        if (r->status != 200) return -500;
        auto doc = engine::json::Parse(r->body);
        if (!doc || !doc->is_object() || !(*doc)["code"].is_number_integer()) return -500;
        if (data) *data = (*doc)["data"];
        return (*doc)["code"].get<int>();
    }

    long long requests = 0;
    std::string lastError;  // of the last request without an answer

  private:
    httplib::Client http_;
    const server::cash::BodyCipher& cipher_;
};

}  // namespace

int main(int argc, char** argv) {
    const long long clients = Arg(argc, argv, "--clients", 50);
    const long long rounds = Arg(argc, argv, "--rounds", 20);
    const long long operators = Arg(argc, argv, "--operators", 4);
    const long long serverThreads = Arg(argc, argv, "--server-threads", 8);
    const long long seed = Arg(argc, argv, "--seed", 1);
    if (clients < 2 || clients > 200 || clients % 2 != 0 || rounds < 1 || operators < 0 ||
        operators > 32 || serverThreads < 1 || serverThreads > 256 || seed < 1) {
        std::fprintf(stderr,
                     "usage: eggidle-cash-storm [--clients 2..200, even] [--rounds N] "
                     "[--operators 0..32] [--server-threads 1..256] [--seed N]\n");
        return 2;
    }
    char pattern[] = "/tmp/eggidle-cash-storm-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    const auto dbFile = dir / "server.db";

    server::ServerOptions options;
    options.database = dbFile;
    options.settings = Value{{"cash", {{"key", kKeys.key}, {"iv", kKeys.iv}, {"salt", kKeys.salt}}},
                             {"localServer",
                              {{"startDiamonds", 500},
                               {"startCoupons", kStartCoupons},
                               {"cashApplicationsPerDay", 1000000}}}};
    options.seed = static_cast<std::uint64_t>(seed);
    options.threads = static_cast<int>(serverThreads);
    auto started = server::LocalServer::Start(std::move(options));
    if (!started) {
        std::fprintf(stderr, "eggidle-cash-storm: %s\n", started.error().c_str());
        return 1;
    }
    auto& srv = **started;
    auto cipher = *server::cash::BodyCipher::Create(kKeys);

    std::vector<Account> accounts(static_cast<std::size_t>(clients / 2));
    std::mutex tallyMutex;
    std::map<std::string, long long> tally;
    std::atomic<long long> failures{0}, requests{0};
    std::atomic<bool> playing{true};

    // Every successful settle call per application id, from all operators.
    std::mutex settledMutex;
    std::map<std::int64_t, int> settleCalls;
    std::atomic<long long> operatorCalls{0}, operatorRefusals{0}, operatorErrors{0};

    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (long long k = 0; k < clients; ++k) {
        threads.emplace_back([&, k] {
            Account& account = accounts[static_cast<std::size_t>(k / 2)];
            Player player(srv.port(), *cipher);
            std::mt19937 rng(static_cast<unsigned>(seed * 7919 + k));
            std::map<std::string, long long> mine;
            auto count = [&](const char* what, int code) {
                ++mine[std::string(what) + " " + std::to_string(code) +
                       (code == -1 ? " (" + player.lastError + ")" : "")];
                if (code == -1 || code == -500 || code == 500) ++failures;
            };
            if (k % 2 == 0) {
                Value data;
                const int code = player.Post("/api/v1/user/login",
                                             Value{{"type", 1},
                                                   {"bundle_version", 1},
                                                   {"d_udid", "storm-" + std::to_string(k / 2)}},
                                             account, &data);
                count("login", code);
                if (code == 0) {
                    std::lock_guard lock(account.mutex);
                    account.userId = data["user_id"].get<std::int64_t>();
                    account.token = data["authorization"].get<std::string>();
                }
                account.ready = true;
            } else {
                while (!account.ready) std::this_thread::yield();
            }
            for (long long round = 0; round < rounds; ++round) {
                switch (rng() % 4) {
                    case 0: {  // bind a union id from the shared pool
                        const std::string unionId = "union-" + std::to_string(rng() % kUnionPool);
                        const int code = player.Post("/api/v1/user/wechat/bind",
                                                     Value{{"open_id", "open-" + unionId},
                                                           {"nickname", "玩家"},
                                                           {"headimgurl", ""},
                                                           {"sex", 1},
                                                           {"province", ""},
                                                           {"city", ""},
                                                           {"country", "CN"},
                                                           {"unionid", unionId}},
                                                     account);
                        count("wechat/bind", code);
                        if (code == 0) {
                            std::lock_guard lock(account.mutex);
                            account.openId = "open-" + unionId;
                        }
                        break;
                    }
                    case 1: {  // a WeChat rule with the open id this account bound last
                        std::string openId;
                        {
                            std::lock_guard lock(account.mutex);
                            openId = account.openId;
                        }
                        const int code =
                            player.Post("/api/v1/cash/apply",
                                        Value{{"cash_config_id", 2 + static_cast<int>(rng() % 2)},
                                              {"wx_open_id", openId}},
                                        account);
                        count("apply wechat", code);
                        if (code == 0) ++account.accepted;
                        break;
                    }
                    case 2: {
                        const int code = player.Post("/api/v1/cash/apply",
                                                     Value{{"cash_config_id", 4},
                                                           {"email", "storm@example.cn"},
                                                           {"name", "张三"},
                                                           {"wx_open_id", ""}},
                                                     account);
                        count("apply alipay", code);
                        if (code == 0) ++account.accepted;
                        break;
                    }
                    default:
                        count("history",
                              player.Post("/api/v1/cash/history",
                                          Value{{"page_index", 0}, {"page_size", 500}}, account));
                }
            }
            requests += player.requests;
            std::lock_guard lock(tallyMutex);
            for (const auto& [o, n] : mine) tally[o] += n;
        });
    }
    std::vector<std::thread> operatorThreads;
    for (long long k = 0; k < operators; ++k) {
        operatorThreads.emplace_back([&, k] {
            auto db = server::Database::OpenExisting(dbFile);
            if (!db) {
                ++operatorErrors;
                return;
            }
            std::mt19937 rng(static_cast<unsigned>(seed * 104729 + k));
            // One more pass after the players stop, so that most applications get settled.
            // Operators are people running commands, not a loop holding the store's write lock:
            // a pass every 20 ms, each at the same moments, so they race for the same ids.
            for (bool last = false; !last;) {
                last = !playing;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                auto list = ops::ListApplications(**db);
                if (!list) {
                    ++operatorErrors;
                    continue;
                }
                for (const auto& a : *list) {
                    if (a.status != server::cash::kApplicationInProgress) continue;
                    // Operators walk the same list: several try the same application at once.
                    const bool pay = (a.id + k) % 3 != 0 || rng() % 2 == 0;
                    auto done = pay ? ops::Pay(**db, a.id, NowSeconds())
                                    : ops::Reject(**db, a.id, NowSeconds());
                    ++operatorCalls;
                    if (done) {
                        std::lock_guard lock(settledMutex);
                        ++settleCalls[a.id];
                    } else if (done.error().find("already") != std::string::npos) {
                        ++operatorRefusals;
                    } else {
                        ++operatorErrors;
                        std::fprintf(stderr, "operator: %s\n", done.error().c_str());
                    }
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    playing = false;
    for (auto& t : operatorThreads) t.join();

    // ---- the checks, on a connection of their own --------------------------------------
    auto db = server::Database::OpenExisting(dbFile);
    if (!db) {
        std::fprintf(stderr, "eggidle-cash-storm: %s\n", db.error().c_str());
        return 1;
    }
    long long balanceWrong = 0, acceptedWrong = 0, settledTwice = 0, settledUncounted = 0,
              unionTwice = 0, accountTwice = 0, applications = 0, paid = 0, rejected = 0;
    auto list = ops::ListApplications(**db);
    std::map<std::int64_t, std::int64_t> frozen, rows;
    if (list) {
        applications = static_cast<long long>(list->size());
        for (const auto& a : *list) {
            ++rows[a.userId];
            if (a.status != server::cash::kApplicationRejected) frozen[a.userId] += a.coupons;
            paid += a.status == server::cash::kApplicationPaid;
            rejected += a.status == server::cash::kApplicationRejected;
            const int calls = settleCalls.count(a.id) ? settleCalls[a.id] : 0;
            if (calls > 1) ++settledTwice;
            if (a.status != server::cash::kApplicationInProgress && calls != 1) ++settledUncounted;
        }
    }
    auto status = (*db)->Run([&](server::Transaction& tx) {
        for (auto& account : accounts) {
            auto st = tx.Prepare("SELECT chips FROM accounts WHERE user_id = ?");
            st.Bind(1, account.userId);
            const std::int64_t chips = st.Step() ? st.Int(0) : -1;
            if (chips != kStartCoupons - frozen[account.userId]) ++balanceWrong;
            if (rows[account.userId] != account.accepted) ++acceptedWrong;
        }
        auto u = tx.Prepare(
            "SELECT COUNT(*) FROM (SELECT unionid FROM wechat GROUP BY unionid "
            "HAVING COUNT(DISTINCT user_id) > 1)");
        if (u.Step()) unionTwice = u.Int(0);
        auto a = tx.Prepare(
            "SELECT COUNT(*) FROM (SELECT user_id FROM wechat GROUP BY user_id HAVING COUNT(*) > "
            "1)");
        if (a.Step()) accountTwice = a.Int(0);
    });
    const bool checked = list && status.ok();

    std::printf(
        "eggidle-cash-storm: %lld players (%zu accounts, 2 players each), %lld rounds, "
        "%lld operators, %lld server threads\n",
        clients, accounts.size(), rounds, operators, serverThreads);
    std::printf(
        "  %lld requests in %.2f s (%.0f/s), %lld failed (no answer, HTTP error, code 500)\n",
        requests.load(), seconds, static_cast<double>(requests) / seconds, failures.load());
    for (const auto& [o, n] : tally) std::printf("    %-28s %7lld\n", o.c_str(), n);
    std::printf(
        "  operators: %lld pay/reject calls, %lld refused as settled already, %lld errors\n",
        operatorCalls.load(), operatorRefusals.load(), operatorErrors.load());
    std::printf("  store: %lld applications (%lld paid, %lld rejected, %lld in progress)\n",
                applications, paid, rejected, applications - paid - rejected);
    auto check = [](const char* what, long long wrong) {
        std::printf("  check %-58s %s\n", what,
                    wrong == 0 ? "ok" : ("FAILED: " + std::to_string(wrong)).c_str());
        return wrong == 0;
    };
    bool ok = checked;
    ok &= check("coupons = start + rejected back - accepted (per account)", balanceWrong);
    ok &= check("applications stored = answers with code 0 (per account)", acceptedWrong);
    ok &= check("no application settled by two operator calls", settledTwice);
    ok &= check("every settled application by exactly one call", settledUncounted);
    ok &= check("no union id bound to two accounts", unionTwice);
    ok &= check("no account bound to two union ids", accountTwice);
    if (!checked) std::printf("  the store could not be read: %s\n", status.error().c_str());
    srv.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok && failures == 0 && operatorErrors == 0 ? 0 : 1;
}
