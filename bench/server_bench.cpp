// The local server on loopback: signed requests through every check (form, timestamp, token,
// signature, cipher) and a SQLite transaction each, from several clients with keep-alive
// connections, as the game and its tools send them. Each request is an operation of its own with
// its own Idempotency-Key, as the game sends them: without keys, identical forms of one second
// would be answered from the replay memory and the figures would not measure operations.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/Wire.h"
#include "support/TestKit.h"

namespace {

using engine::json::Value;

struct BenchServer {
    testkit::TempDir dir{"eggidle-server-bench"};
    std::unique_ptr<server::LocalServer> server;
    std::shared_ptr<server::cash::BodyCipher> cipher;
    server::cash::CashKeys keys{"0123456789abcdef", "fedcba9876543210", "saltsaltsalt"};
    std::atomic<int> devices{0};

    BenchServer() {
        server::ServerOptions o;
        o.database = dir.path() / "server.db";
        o.settings = Value{{"cash", {{"key", keys.key}, {"iv", keys.iv}, {"salt", keys.salt}}},
                           {"localServer", {{"startDiamonds", 2000000000}}}};
        o.threads = 16;
        auto started = server::LocalServer::Start(std::move(o));
        if (started) server = std::move(*started);
        cipher = *server::cash::BodyCipher::Create(keys);
    }

    static BenchServer& Get() {
        static BenchServer s;
        return s;
    }
};

/// One client: its own connection and account.
struct Client {
    BenchServer& s;
    httplib::Client http;
    std::int64_t userId = 0;
    std::string token;
    std::uint64_t sent = 0;

    explicit Client(BenchServer& server) : s(server), http("127.0.0.1", server.server->port()) {
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        const Value login{{"type", 1}, {"d_udid", "bench-" + std::to_string(s.devices++)}};
        auto r = Post("/api/v1/user/login", login);
        auto doc = engine::json::Parse(r);
        if (doc && (*doc)["code"] == 0) {
            userId = (*doc)["data"]["user_id"].get<std::int64_t>();
            token = (*doc)["data"]["authorization"].get<std::string>();
        }
    }

    std::string Post(const std::string& path, const Value& body) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        auto sealed = server::cash::SealRequest(*s.cipher, s.keys.salt, engine::json::Dump(body),
                                                userId, now);
        // Unique per client and request: the account is the client's own.
        const std::string key = "bench-" + std::to_string(++sent);
        auto r =
            http.Post(path, httplib::Headers{{"Authorization", token}, {"Idempotency-Key", key}},
                      httplib::Params{{"data", sealed.data},
                                      {"signature", sealed.signature},
                                      {"timestamp", sealed.timestamp}});
        return r && r->status == 200 ? r->body : std::string();
    }
};

// Spending one diamond: token lookup, balance check and update, commit.
void BM_ServerConsumeDiamond(benchmark::State& state) {
    Client c(BenchServer::Get());
    const Value body{{"amount", 1}, {"type", 2}};
    std::int64_t failed = 0;
    for (auto _ : state) {
        const std::string answer = c.Post("/api/v1/coin/consume", body);
        if (answer.rfind("{\"code\":0,", 0) != 0) ++failed;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_ServerConsumeDiamond)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Reading: the cash rules (token lookup, no write).
void BM_ServerRuleList(benchmark::State& state) {
    Client c(BenchServer::Get());
    for (auto _ : state) benchmark::DoNotOptimize(c.Post("/api/v1/cash/rulelist", Value::object()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerRuleList)->Threads(4)->UseRealTime();

}  // namespace

namespace {

// What the game's start pays for its embedded server: a fresh database file (schema created),
// the listener bound, the request threads up; and the stop at exit.
void BM_ServerStartAndStopFresh(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        testkit::TempDir dir("eggidle-server-start");
        server::ServerOptions o;
        o.database = dir.path() / ("server" + std::to_string(n++) + ".db");
        o.settings = Value{
            {"cash",
             {{"key", "0123456789abcdef"}, {"iv", "fedcba9876543210"}, {"salt", "saltsaltsalt"}}}};
        o.threads = 8;
        auto s = server::LocalServer::Start(std::move(o));
        if (!s)
            state.SkipWithError(s.error().c_str());
        else
            (*s)->Stop();
    }
}
BENCHMARK(BM_ServerStartAndStopFresh)->Unit(benchmark::kMillisecond);

}  // namespace
