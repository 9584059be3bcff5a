// eggidle-cash-storm: many players cashing out at once against the cash server, with operators
// paying and rejecting beside them, then a check of the store.
//
// By default one server runs in this process on a SQLite file. With --servers N, N eggidle-server
// processes run on one store (--db: a SQLite file or a PostgreSQL address), as behind a load
// balancer, and every player spreads its requests over them; the operators then pay and reject
// from the command line (`eggidle-server pay/reject ID --db …`), one process per call.
// --kill-after N kills the first server process with SIGKILL once the servers have been sent N
// requests: its requests without an answer are counted as lost and sent again to another process.
// --lose P has every server (the one in this process, or each process) lose the answer of P % of
// the cash operations after they were applied (the server's lose-answer fault); the player sends
// the operation again, to the next live process, until it is answered, as the game's
// network-error dialog does behind a load balancer. Every player sends an Idempotency-Key (the
// same on every resend of one operation), except one of each pair, which speaks the plain
// protocol and resends the very same form; so with --lose the checks below are exact: no coupon
// taken twice, no application twice, no diamonds spent twice, whichever process answers.
// --deadline S (200 by default): a storm not done after S seconds prints what each of its threads
// is waiting for, kills its server processes and exits with status 3.
//
// Players come in pairs that share one account and token (two devices' worth of requests on one
// balance): each binds WeChat with a union id drawn from a small shared pool (so accounts race
// for the same union id), applies for WeChat and Alipay rules, buys eggs with diamonds, claims
// daily tasks, reads its history. Operator threads pay and reject what they list (a pass every
// 20 ms), several racing for the same application. Then, for this run's accounts:
//   - coupons = start + coupons given back by rejections − every stored application's coupons;
//   - stored applications ≥ the answers with code 0, and ≤ those plus the ones lost unanswered;
//   - diamonds = start + answered claims − answered purchases, give or take only what was lost
//     unanswered;
//   - no application settled (paid or rejected) by more than one operator call, and every
//     settled one by exactly one;
//   - no union id bound to two accounts, and no account to two union ids.
// Exit status 0 when every request to a live server got an answer (no transport failure, no
// 500), every operator command ended in time and every check holds.
//
//     eggidle-cash-storm [--clients N] [--rounds N] [--operators N] [--server-threads N]
//                        [--seed N] [--servers N] [--db STORE] [--kill-after N]
//                        [--server-bin PATH] [--lose PERCENT] [--deadline SECONDS]

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SoakKit.h"
#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/CashApi.h"
#include "server/cash/Operator.h"
#include "server/cash/Wire.h"

namespace {

using engine::json::Value;
namespace ops = server::cash::ops;

using soak::Arg;
using soak::kKeys;
using soak::NowSeconds;
using soak::TextArg;

constexpr std::int64_t kStartCoupons = 120000;
constexpr std::int64_t kStartDiamonds = 500;
constexpr int kUnionPool = 12;
/// Sends of one operation to each live server before the player gives up on it.
constexpr int kAttempts = 12;

/// One account as both of its players see it.
struct Account {
    std::mutex mutex;
    std::int64_t userId = 0;
    std::string token;
    std::string openId;  // of the union id last bound with code 0 (either twin)
    std::atomic<long long> accepted{0};
    std::atomic<long long> lostApplications{0};          // applications sent and never answered
    std::atomic<long long> diamonds{kStartDiamonds};     // from the answers with code 0
    std::atomic<long long> lostGains{0}, lostSpends{0};  // diamonds of requests never answered
    std::atomic<bool> ready{false};
};

/// A server process (or the one in this process): where to send requests, and whether it was
/// killed.
struct Endpoint {
    int port = 0;
    std::atomic<bool> dead{false};
    std::atomic<long long> served{0};
};

/// What each thread of the storm is waiting for now, and since when: a storm that has not ended
/// by its deadline names them instead of waiting for ever.
class Waits {
  public:
    explicit Waits(std::size_t threads) : what_(threads) {}

    void Set(std::size_t who, std::string what) {
        std::lock_guard lock(mutex_);
        what_[who] = {std::move(what), std::chrono::steady_clock::now()};
    }

    /// One line per thread not done yet.
    std::string Describe() const {
        std::lock_guard lock(mutex_);
        std::string out;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [what, since] : what_) {
            if (what.empty() || what == "done") continue;
            char line[320];
            std::snprintf(line, sizeof line, "    %s, for %.1f s\n", what.c_str(),
                          std::chrono::duration<double>(now - since).count());
            out += line;
        }
        return out.empty() ? "    (every thread is done)\n" : out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> what_;
};

class Player {
  public:
    Player(const std::vector<std::unique_ptr<Endpoint>>& servers,
           const server::cash::BodyCipher& cipher, Waits& waits, std::size_t slot)
        : servers_(servers), cipher_(cipher), waits_(waits), slot_(slot) {
        for (const auto& s : servers) {
            clients_.push_back(std::make_unique<httplib::Client>("127.0.0.1", s->port));
            clients_.back()->set_tcp_nodelay(true);
            clients_.back()->set_read_timeout(30, 0);
            clients_.back()->set_write_timeout(30, 0);
            clients_.back()->set_connection_timeout(10, 0);
        }
    }

    /// The answer's code; -1 for no answer from a live server (after every send allowed), -2
    /// for an answer lost with a killed server when no live one was left to send it to, -500 for
    /// an HTTP error or an unreadable body (500 in the envelope is the server's own database
    /// failure). A send without an answer, whether its server was killed under it or lost the
    /// answer on purpose, is sent again to the next live server, as a load balancer would: the
    /// same operation under the same key, or without keys the very same form, so whichever
    /// process gets it answers what the first one applied.
    int Post(std::size_t preferred, const std::string& path, const Value& body, Account& account,
             Value* data = nullptr) {
        std::int64_t userId;
        std::string token;
        {
            std::lock_guard lock(account.mutex);
            userId = account.userId;
            token = account.token;
        }
        const std::string json = engine::json::Dump(body);
        std::int64_t timestamp = NowSeconds();
        if (!keyed) {
            // Without keys, the same body in the same second is one operation sent twice (the
            // server answers it once): this player's next real operation with that body waits
            // for the next second, or the tally could not tell what it asked for.
            while (timestamp == second_ && sentThisSecond_.count(path + json)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                timestamp = NowSeconds();
            }
            if (timestamp != second_) {
                second_ = timestamp;
                sentThisSecond_.clear();
            }
            sentThisSecond_.insert(path + json);
        }
        const std::string key = keyed ? soak::NewOperationKey() : std::string();
        auto sealed = server::cash::SealRequest(cipher_, kKeys.salt, json, userId, timestamp);
        const std::size_t tries = servers_.size() * kAttempts;
        bool resent = false, liveFailed = false;
        for (std::size_t t = 0; t < tries; ++t) {
            const std::size_t i = (preferred + t) % servers_.size();
            if (servers_[i]->dead) continue;
            if (resent && keyed)  // a fresh form under the same key
                sealed = server::cash::SealRequest(cipher_, kKeys.salt, json, userId, NowSeconds());
            waits_.Set(slot_, "player " + std::to_string(slot_) + ": POST " + path + " to server " +
                                  std::to_string(i) + (resent ? " (sent again)" : ""));
            auto answer = soak::PostSealed(*clients_[i], path, token, key, sealed);
            ++requests;
            ++servers_[i]->served;
            if (answer.code != -1) {
                if (resent) ++replayed;
                if (data) *data = std::move(answer.data);
                return answer.code;
            }
            lastError = answer.error;
            resent = true;
            liveFailed = !servers_[i]->dead;
            ++(liveFailed ? lostAnswers : lost);
        }
        return liveFailed ? -1 : -2;
    }

    bool keyed = true;
    long long requests = 0;
    long long lost = 0;         // sends without an answer because their server was killed
    long long lostAnswers = 0;  // answers of a live server that never came (sent again)
    long long replayed = 0;     // operations answered on a resend
    std::string lastError;      // of the last request without an answer

  private:
    std::int64_t second_ = 0;
    std::set<std::string> sentThisSecond_;
    const std::vector<std::unique_ptr<Endpoint>>& servers_;
    std::vector<std::unique_ptr<httplib::Client>> clients_;
    const server::cash::BodyCipher& cipher_;
    Waits& waits_;
    std::size_t slot_;
};

}  // namespace

int main(int argc, char** argv) {
    const long long clients = Arg(argc, argv, "--clients", 50);
    const long long rounds = Arg(argc, argv, "--rounds", 20);
    const long long operators = Arg(argc, argv, "--operators", 4);
    const long long serverThreads = Arg(argc, argv, "--server-threads", 8);
    const long long seed = Arg(argc, argv, "--seed", 1);
    const long long processes = Arg(argc, argv, "--servers", 0);
    const long long killAfter = Arg(argc, argv, "--kill-after", 0);
    const long long lose = Arg(argc, argv, "--lose", 0);
    const long long deadline = Arg(argc, argv, "--deadline", 200);
    const std::string serverBin =
        TextArg(argc, argv, "--server-bin", soak::OwnFolder() + "/eggidle-server");
    if (clients < 2 || clients > 200 || clients % 2 != 0 || rounds < 1 || operators < 0 ||
        operators > 32 || serverThreads < 1 || serverThreads > 256 || seed < 1 || processes < 0 ||
        processes > 16 || killAfter < 0 || (killAfter > 0 && processes < 2) || lose < 0 ||
        lose > 50 || deadline < 1) {
        std::fprintf(stderr,
                     "usage: eggidle-cash-storm [--clients 2..200, even] [--rounds N] "
                     "[--operators 0..32] [--server-threads 1..256] [--seed N] "
                     "[--servers 0..16] [--db STORE] [--kill-after N (with 2+ servers)] "
                     "[--server-bin PATH] [--lose 0..50] [--deadline SECONDS]\n");
        return 2;
    }
    char pattern[] = "/tmp/eggidle-cash-storm-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    const std::string store = TextArg(argc, argv, "--db", (dir / "server.db").string());
    // This run's names: a shared PostgreSQL database may hold the accounts of earlier runs.
    const std::string run = std::to_string(NowSeconds()) + "-" + std::to_string(getpid());

    const Value settings = soak::Settings({{"startDiamonds", kStartDiamonds},
                                           {"startCoupons", kStartCoupons},
                                           {"cashApplicationsPerDay", 1000000}});
    std::vector<std::unique_ptr<Endpoint>> servers;
    std::vector<soak::ServerProcess> serverProcesses(static_cast<std::size_t>(processes));
    std::unique_ptr<server::LocalServer> inProcess;
    // Answers lost after their operation was applied: resends must apply nothing again. Each
    // server process draws its losses from a seed of its own.
    auto losing = [&](long long process) {
        return Value{
            {"seed", seed + process},
            {"rules", Value::array({Value{{"path", "/api/v1/*"},
                                          {"fault", "lose-answer"},
                                          {"probability", static_cast<double>(lose) / 100}}})}};
    };
    if (processes == 0) {
        server::ServerOptions options;
        options.database = store;
        options.settings = settings;
        options.seed = static_cast<std::uint64_t>(seed);
        options.threads = static_cast<int>(serverThreads);
        if (lose > 0) {
            auto plan = server::FaultPlan::FromJson(losing(0));
            if (!plan) {
                std::fprintf(stderr, "eggidle-cash-storm: %s\n", plan.error().c_str());
                return 1;
            }
            options.faults = *plan;
        }
        auto started = server::LocalServer::Start(std::move(options));
        if (!started) {
            std::fprintf(stderr, "eggidle-cash-storm: %s\n", started.error().c_str());
            return 1;
        }
        inProcess = std::move(*started);
        servers.push_back(std::make_unique<Endpoint>());
        servers.back()->port = inProcess->port();
    } else {
        std::vector<std::vector<std::string>> faultArgs;
        for (long long i = 0; lose > 0 && i < processes; ++i) {
            const auto plan = (dir / ("faults-" + std::to_string(i) + ".json")).string();
            std::ofstream(plan) << engine::json::Dump(losing(i));
            faultArgs.push_back({"--faults", plan});
        }
        if (!soak::StartServers(serverProcesses, serverBin, store, settings, dir, serverThreads,
                                seed, faultArgs))
            return 1;
        for (const auto& p : serverProcesses) {
            servers.push_back(std::make_unique<Endpoint>());
            servers.back()->port = p.port;
        }
    }
    auto cipher = *server::cash::BodyCipher::Create(kKeys);

    std::vector<Account> accounts(static_cast<std::size_t>(clients / 2));
    std::mutex tallyMutex;
    std::map<std::string, long long> tally;
    std::atomic<long long> failures{0}, requests{0}, lost{0}, lostAnswers{0}, replayed{0};
    std::atomic<bool> playing{true};

    // Every successful settle call per application id, from all operators.
    std::mutex settledMutex;
    std::map<std::int64_t, int> settleCalls;
    std::atomic<long long> operatorCalls{0}, operatorRefusals{0}, operatorErrors{0};

    // Every thread says what it waits for; past the deadline the storm prints that, ends its
    // server processes and exits with status 3, so a hang is a failure that names its cause.
    const std::size_t mainSlot = static_cast<std::size_t>(clients + operators);
    Waits waits(mainSlot + 1);
    std::mutex finishedMutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(finishedMutex);
        if (finishedChanged.wait_for(lock, std::chrono::seconds(deadline),
                                     [&] { return finished; }))
            return;
        std::printf("eggidle-cash-storm: not done after %lld s (--deadline); waiting:\n%s",
                    deadline, waits.Describe().c_str());
        std::fflush(stdout);
        soak::Children::Own().KillAll();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::_Exit(3);
    });
    // However main ends from here on, the watchdog is told and joined.
    struct Finish {
        std::function<void()> done;
        ~Finish() { done(); }
    } finish{[&] {
        {
            std::lock_guard lock(finishedMutex);
            finished = true;
        }
        finishedChanged.notify_all();
        watchdog.join();
    }};

    const auto t0 = std::chrono::steady_clock::now();
    std::thread killer;
    if (killAfter > 0)
        killer = std::thread([&] {
            // By the count of requests, not by time: the kill lands mid-storm however fast the
            // machine is.
            for (;;) {
                long long sent = 0;
                for (const auto& s : servers) sent += s->served;
                if (sent >= killAfter) break;
                if (!playing) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            servers[0]->dead = true;
            serverProcesses[0].Kill();
        });

    std::vector<std::thread> threads;
    for (long long k = 0; k < clients; ++k) {
        threads.emplace_back([&, k] {
            Account& account = accounts[static_cast<std::size_t>(k / 2)];
            const auto slot = static_cast<std::size_t>(k);
            Player player(servers, *cipher, waits, slot);
            player.keyed = k % 2 == 0;
            std::mt19937 rng(static_cast<unsigned>(seed * 7919 + k));
            std::map<std::string, long long> mine;
            auto count = [&](const char* what, int code) {
                ++mine[std::string(what) + " " + std::to_string(code) +
                       (code == -1 ? " (" + player.lastError + ")" : "")];
                if (code == -1 || code == -500 || code == 500) ++failures;
            };
            std::size_t next = static_cast<std::size_t>(k);
            if (k % 2 == 0) {
                Value data;
                const int code =
                    player.Post(next++, "/api/v1/user/login",
                                Value{{"type", 1},
                                      {"bundle_version", 1},
                                      {"d_udid", "storm-" + run + "-" + std::to_string(k / 2)}},
                                account, &data);
                count("login", code);
                if (code == 0) {
                    std::lock_guard lock(account.mutex);
                    account.userId = data["user_id"].get<std::int64_t>();
                    account.token = data["authorization"].get<std::string>();
                }
                account.ready = true;
            } else {
                waits.Set(slot, "player " + std::to_string(k) + ": its twin's login");
                while (!account.ready) std::this_thread::yield();
            }
            for (long long round = 0; round < rounds; ++round) {
                switch (rng() % 6) {
                    case 0: {  // bind a union id from the shared pool
                        const std::string unionId =
                            "union-" + run + "-" + std::to_string(rng() % kUnionPool);
                        const int code = player.Post(next++, "/api/v1/user/wechat/bind",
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
                    case 1:
                    case 2: {  // a WeChat rule with the open id this account bound last, or Alipay
                        std::string openId;
                        {
                            std::lock_guard lock(account.mutex);
                            openId = account.openId;
                        }
                        const bool wechat = rng() % 2 == 0;
                        const Value body =
                            wechat ? Value{{"cash_config_id", 2 + static_cast<int>(rng() % 2)},
                                           {"wx_open_id", openId}}
                                   : Value{{"cash_config_id", 4},
                                           {"email", "storm@example.cn"},
                                           {"name", "张三"},
                                           {"wx_open_id", ""}};
                        const int code = player.Post(next++, "/api/v1/cash/apply", body, account);
                        count(wechat ? "apply wechat" : "apply alipay", code);
                        if (code == 0) ++account.accepted;
                        if (code == -2) ++account.lostApplications;
                        break;
                    }
                    case 3: {  // a shop egg for diamonds
                        const long long price = 50 + static_cast<long long>(rng() % 101);
                        const int code =
                            player.Post(next++, "/api/v1/coin/consume",
                                        Value{{"type", 2}, {"amount", price}}, account);
                        count("coin/consume", code);
                        if (code == 0) account.diamonds -= price;
                        if (code == -2) account.lostSpends += price;
                        break;
                    }
                    case 4: {  // a daily task's diamonds: once a day per task type
                        const long long amount = 100;
                        const int code =
                            player.Post(next++, "/api/v1/dailytask/coin",
                                        Value{{"task_type", 1 + static_cast<int>(rng() % 6)},
                                              {"amount", amount}},
                                        account);
                        count("dailytask/coin", code);
                        if (code == 0) account.diamonds += amount;
                        if (code == -2) account.lostGains += amount;
                        break;
                    }
                    default:
                        count("history",
                              player.Post(next++, "/api/v1/cash/history",
                                          Value{{"page_index", 0}, {"page_size", 500}}, account));
                }
            }
            requests += player.requests;
            lost += player.lost;
            lostAnswers += player.lostAnswers;
            replayed += player.replayed;
            waits.Set(slot, "done");
            // Without injected losses, an answer that never came is a failure of its own.
            if (lose == 0) failures += player.lostAnswers;
            std::lock_guard lock(tallyMutex);
            for (const auto& [o, n] : mine) tally[o] += n;
        });
    }
    std::vector<std::thread> operatorThreads;
    for (long long k = 0; k < operators; ++k) {
        operatorThreads.emplace_back([&, k] {
            const auto slot = static_cast<std::size_t>(clients + k);
            const std::string who = "operator " + std::to_string(k) + ": ";
            waits.Set(slot, who + "opening the store");
            auto db = server::Database::OpenExisting(store);
            if (!db) {
                ++operatorErrors;
                std::fprintf(stderr, "operator: %s\n", db.error().c_str());
                return;
            }
            std::mt19937 rng(static_cast<unsigned>(seed * 104729 + k));
            // One more pass after the players stop, so that most applications get settled.
            // Operators are people running commands, not a loop holding the store's write lock:
            // a pass every 20 ms, each at the same moments, so they race for the same ids.
            for (bool last = false; !last;) {
                last = !playing;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                waits.Set(slot, who + "listing the applications");
                auto list = ops::ListApplications(**db);
                if (!list) {
                    ++operatorErrors;
                    continue;
                }
                for (const auto& a : *list) {
                    if (a.status != server::cash::kApplicationInProgress) continue;
                    // Operators walk the same list: several try the same application at once.
                    const bool pay = (a.id + k) % 3 != 0 || rng() % 2 == 0;
                    bool settled = false;
                    std::string why;
                    waits.Set(slot, who + (pay ? "pay " : "reject ") + std::to_string(a.id) +
                                        (processes > 0 ? " (eggidle-server)" : ""));
                    if (processes > 0) {
                        // As an operator does: the server's command line, a process per call.
                        const int status = soak::RunCommand({serverBin, pay ? "pay" : "reject",
                                                             std::to_string(a.id), "--db", store},
                                                            why);
                        settled = status == 0;
                        if (status != 0 && status != 1)
                            why = "exit " + std::to_string(status) + ": " + why;
                    } else {
                        auto done = pay ? ops::Pay(**db, a.id, NowSeconds())
                                        : ops::Reject(**db, a.id, NowSeconds());
                        settled = done.ok();
                        if (!done) why = done.error();
                    }
                    ++operatorCalls;
                    if (settled) {
                        std::lock_guard lock(settledMutex);
                        ++settleCalls[a.id];
                    } else if (why.find("already") != std::string::npos) {
                        ++operatorRefusals;
                    } else {
                        ++operatorErrors;
                        std::fprintf(stderr, "operator: %s\n", why.c_str());
                    }
                }
            }
        });
    }
    waits.Set(mainSlot, "main: waiting for the players");
    for (auto& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    playing = false;
    waits.Set(mainSlot, "main: waiting for the operators' last pass");
    for (auto& t : operatorThreads) t.join();
    waits.Set(mainSlot, "main: waiting for the kill");
    if (killer.joinable()) killer.join();
    waits.Set(mainSlot, "main: checking the store");

    // ---- the checks, on a connection of their own --------------------------------------
    auto db = server::Database::OpenExisting(store);
    if (!db) {
        std::fprintf(stderr, "eggidle-cash-storm: %s\n", db.error().c_str());
        return 1;
    }
    long long balanceWrong = 0, acceptedWrong = 0, diamondsWrong = 0, settledTwice = 0,
              settledUncounted = 0, unionTwice = 0, accountTwice = 0, applications = 0, paid = 0,
              rejected = 0;
    std::set<std::int64_t> ours;
    for (const auto& account : accounts) ours.insert(account.userId);
    auto list = ops::ListApplications(**db);
    std::map<std::int64_t, std::int64_t> frozen, rows;
    if (list) {
        for (const auto& a : *list) {
            if (!ours.count(a.userId)) continue;  // an earlier run's
            ++applications;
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
        balanceWrong = acceptedWrong = diamondsWrong = 0;
        for (auto& account : accounts) {
            auto st = tx.Prepare("SELECT chips, coins FROM accounts WHERE user_id = ?");
            st.Bind(1, account.userId);
            const bool found = st.Step();
            const std::int64_t chips = found ? st.Int(0) : -1, coins = found ? st.Int(1) : -1;
            if (chips != kStartCoupons - frozen[account.userId]) ++balanceWrong;
            const long long stored = rows[account.userId];
            if (stored < account.accepted || stored > account.accepted + account.lostApplications)
                ++acceptedWrong;
            const long long off = coins - account.diamonds;
            if (off < -account.lostSpends || off > account.lostGains) ++diamondsWrong;
        }
        const std::string unions = "union-" + run + "-%";
        auto u = tx.Prepare(
            "SELECT COUNT(*) FROM (SELECT unionid FROM wechat WHERE unionid LIKE ? GROUP BY "
            "unionid HAVING COUNT(DISTINCT user_id) > 1) AS twice");
        u.Bind(1, unions);
        if (u.Step()) unionTwice = u.Int(0);
        auto a = tx.Prepare(
            "SELECT COUNT(*) FROM (SELECT user_id FROM wechat WHERE unionid LIKE ? GROUP BY "
            "user_id HAVING COUNT(*) > 1) AS twice");
        a.Bind(1, unions);
        if (a.Step()) accountTwice = a.Int(0);
    });
    const bool checked = list && status.ok();

    std::printf(
        "eggidle-cash-storm: %lld players (%zu accounts, 2 players each), %lld rounds, "
        "%lld operators, %lld server threads, on %s\n",
        clients, accounts.size(), rounds, operators, serverThreads,
        server::DescribeStore(store).c_str());
    if (processes > 0) {
        std::printf("  %lld server processes:", processes);
        for (const auto& s : servers)
            std::printf(" %lld requests%s;", s->served.load(), s->dead ? " (killed)" : "");
        std::printf("\n");
    }
    std::printf(
        "  %lld requests in %.2f s (%.0f/s), %lld failed (no answer, HTTP error, code 500), "
        "%lld lost with a killed server and sent again\n",
        requests.load(), seconds, static_cast<double>(requests) / seconds, failures.load(),
        lost.load());
    std::printf(
        "  %lld answers lost by a live server (--lose %lld%%) and sent again; %lld operations "
        "answered on a resend (keyed and plain-protocol players)\n",
        lostAnswers.load(), lose, replayed.load());
    for (const auto& [o, n] : tally) std::printf("    %-28s %7lld\n", o.c_str(), n);
    std::printf(
        "  operators: %lld pay/reject calls%s, %lld refused as settled already, %lld errors\n",
        operatorCalls.load(), processes > 0 ? " (command line)" : "", operatorRefusals.load(),
        operatorErrors.load());
    std::printf("  store: %lld applications (%lld paid, %lld rejected, %lld in progress)\n",
                applications, paid, rejected, applications - paid - rejected);
    auto check = [](const char* what, long long wrong) {
        std::printf("  check %-62s %s\n", what,
                    wrong == 0 ? "ok" : ("FAILED: " + std::to_string(wrong)).c_str());
        return wrong == 0;
    };
    bool ok = checked;
    ok &= check("coupons = start + rejected back - applied (per account)", balanceWrong);
    ok &= check("applications stored = answers with code 0 (+ lost ones at most)", acceptedWrong);
    ok &= check("diamonds = start + claims - purchases answered (+- lost ones)", diamondsWrong);
    ok &= check("no application settled by two operator calls", settledTwice);
    ok &= check("every settled application by exactly one call", settledUncounted);
    ok &= check("no union id bound to two accounts", unionTwice);
    ok &= check("no account bound to two union ids", accountTwice);
    if (!checked) std::printf("  the store could not be read: %s\n", status.error().c_str());
    db->reset();
    waits.Set(mainSlot, "main: stopping the servers");
    if (inProcess) inProcess->Stop();
    for (std::size_t i = 0; i < serverProcesses.size(); ++i)
        if (!serverProcesses[i].Stop()) {
            std::printf("  server process %zu did not stop on SIGTERM within 30 s (killed)\n", i);
            ok = false;
        }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok && failures == 0 && operatorErrors == 0 ? 0 : 1;
}
