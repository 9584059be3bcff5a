// eggidle-store-load: how many logins or diamond purchases a second the cash server answers, and
// how long each takes, on SQLite or PostgreSQL, with one server or several server processes on
// one store.
//
//     eggidle-store-load --op login|consume [--clients N] [--seconds S] [--servers K]
//                        [--db STORE] [--fill N] [--server-threads T] [--server-bin PATH]
//                        [--ports P1,P2,...]
//
// --servers 0 (the default) runs one server in this process; K > 0 starts K eggidle-server
// processes on the store and gives each client one of them (as a load balancer with keep-alive
// connections would). --fill N first adds N accounts to the store (in batches of one statement),
// so that the lookups run against a store of that size. Each client has an account of its own
// and sends its requests one after another on one connection for S seconds; the figures are
// requests answered with code 0 a second, and the mean, median and 99th percentile time of one.
//
// --ports sends the load to servers already running on those loopback ports (started with the
// tool's cash keys, `--print-settings`) and starts none: so that one load can be spread over two
// load processes at once, to tell whether this tool is what limits a figure.

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SoakKit.h"
#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/Wire.h"
#include "server/core/Database.h"

namespace {

using engine::json::Value;
using Clock = std::chrono::steady_clock;

using soak::Arg;
using soak::kKeys;
using soak::NowSeconds;
using soak::TextArg;

/// Adds `n` accounts in batches, each one statement (a counting query feeding the insert).
engine::Status Fill(const std::string& store, long long n, const std::string& run) {
    auto db = server::Database::Open(store);
    if (!db) return engine::Error{db.error()};
    constexpr long long kBatch = 50000;
    for (long long from = 1; from <= n; from += kBatch) {
        const long long to = std::min(n, from + kBatch - 1);
        auto s = (*db)->Run([&](server::Transaction& tx) {
            auto st = tx.Prepare(
                "WITH RECURSIVE g(x) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT x + 1 FROM g "
                "WHERE x < ?) INSERT INTO accounts(udid, token_hash, coins, chips, created_at, "
                "last_login) SELECT ? || x, ? || x, 500, 0, 0, 0 FROM g");
            st.Bind(1, from).Bind(2, to);
            st.Bind(3, "fill-" + run + "-").Bind(4, "fill-token-" + run + "-");
            st.Run();
        });
        if (!s) return s;
    }
    return {};
}

struct Client {
    httplib::Client http;
    const server::cash::BodyCipher& cipher;
    std::int64_t userId = 0;
    std::string token;

    Client(int port, const server::cash::BodyCipher& c) : http("127.0.0.1", port), cipher(c) {
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        http.set_read_timeout(30, 0);
    }

    /// The answer's code; -1 without an answer, -500 for an HTTP error.
    int Post(const std::string& path, const Value& body, Value* data = nullptr) {
        auto answer =
            soak::PostSealed(http, path, token, soak::NewOperationKey(),
                             server::cash::SealRequest(cipher, kKeys.salt, engine::json::Dump(body),
                                                       userId, NowSeconds()));
        if (data) *data = std::move(answer.data);
        return answer.code;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string op = TextArg(argc, argv, "--op", "");
    const long long clients = Arg(argc, argv, "--clients", 1);
    const long long seconds = Arg(argc, argv, "--seconds", 5);
    const long long processes = Arg(argc, argv, "--servers", 0);
    const long long fill = Arg(argc, argv, "--fill", 0);
    const long long threads = Arg(argc, argv, "--server-threads", 32);
    const std::string bin =
        TextArg(argc, argv, "--server-bin", soak::OwnFolder() + "/eggidle-server");
    std::vector<int> ports;
    std::istringstream portList(TextArg(argc, argv, "--ports", ""));
    for (std::string p; std::getline(portList, p, ',');) {
        const int port = std::atoi(p.c_str());
        if (port <= 0 || port > 65535 || std::to_string(port) != p) {
            std::fprintf(stderr, "eggidle-store-load: --ports: %s is not a port\n", p.c_str());
            return 2;
        }
        ports.push_back(port);
    }
    const bool external = !ports.empty();
    const Value settings = soak::Settings({{"startDiamonds", 2000000000}});
    if (argc == 2 && std::string(argv[1]) == "--print-settings") {
        std::printf("%s\n", engine::json::Dump(settings).c_str());
        return 0;
    }
    if ((op != "login" && op != "consume") || clients < 1 || clients > 512 || seconds < 1 ||
        processes < 0 || processes > 16 || fill < 0 || threads < 1 || threads > 512) {
        std::fprintf(stderr,
                     "usage: eggidle-store-load --op login|consume [--clients 1..512] "
                     "[--seconds S] [--servers 0..16] [--db STORE] [--fill N] "
                     "[--server-threads T] [--server-bin PATH] [--ports P1,P2,...]\n"
                     "       eggidle-store-load --print-settings\n");
        return 2;
    }
    char pattern[] = "/tmp/eggidle-store-load-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    const std::string store = TextArg(argc, argv, "--db", (dir / "server.db").string());
    const std::string run = std::to_string(NowSeconds()) + "-" + std::to_string(getpid());

    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    };
    if (fill > 0) {
        const auto t = Clock::now();
        if (auto s = Fill(store, fill, run); !s) {
            std::fprintf(stderr, "eggidle-store-load: filling: %s\n", s.error().c_str());
            cleanup();
            return 1;
        }
        std::printf("filled %lld accounts in %.1f s\n", fill,
                    std::chrono::duration<double>(Clock::now() - t).count());
    }

    std::unique_ptr<server::LocalServer> inProcess;
    std::vector<soak::ServerProcess> servers(external ? 0 : static_cast<std::size_t>(processes));
    if (external) {
        // The servers are someone else's: nothing to start or to stop.
    } else if (processes == 0) {
        server::ServerOptions o;
        o.database = store;
        o.settings = settings;
        o.threads = static_cast<int>(threads);
        auto s = server::LocalServer::Start(std::move(o));
        if (!s) {
            std::fprintf(stderr, "eggidle-store-load: %s\n", s.error().c_str());
            cleanup();
            return 1;
        }
        inProcess = std::move(*s);
        ports.push_back(inProcess->port());
    } else {
        if (!soak::StartServers(servers, bin, store, settings, dir, threads)) {
            cleanup();
            return 1;
        }
        for (const auto& p : servers) ports.push_back(p.port);
    }
    auto cipher = *server::cash::BodyCipher::Create(kKeys);

    std::atomic<long long> ok{0}, failed{0};
    std::mutex timesMutex;
    std::vector<double> times;  // microseconds
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (long long i = 0; i < clients; ++i)
        workers.emplace_back([&, i] {
            Client c(ports[static_cast<std::size_t>(i) % ports.size()], *cipher);
            const Value login{{"type", 1}, {"d_udid", "load-" + run + "-" + std::to_string(i)}};
            Value data;
            if (c.Post("/api/v1/user/login", login, &data) == 0) {
                c.userId = data["user_id"].get<std::int64_t>();
                c.token = data["authorization"].get<std::string>();
            }
            ++ready;
            while (!go) std::this_thread::yield();
            const Value consume{{"type", 2}, {"amount", 1}};
            std::vector<double> mine;
            const auto end = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < end) {
                const auto t = Clock::now();
                int code;
                if (op == "login") {
                    code = c.Post("/api/v1/user/login", login, &data);
                    if (code == 0) c.token = data["authorization"].get<std::string>();
                } else {
                    code = c.Post("/api/v1/coin/consume", consume);
                }
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
                ++(code == 0 ? ok : failed);
            }
            std::lock_guard lock(timesMutex);
            times.insert(times.end(), mine.begin(), mine.end());
        });
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    go = true;
    for (auto& w : workers) w.join();
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    const auto at = [&](double q) {
        return times.empty() ? 0.0 : times[static_cast<std::size_t>(q * (times.size() - 1))];
    };
    std::printf(
        "%s on %s, %lld server process(es), %lld client(s), %lld s: %.0f answered/s, "
        "mean %.0f us, median %.0f us, p99 %.0f us, %lld failed\n",
        op.c_str(), server::DescribeStore(store).c_str(),
        external ? static_cast<long long>(ports.size()) : (processes == 0 ? 1 : processes), clients,
        seconds, static_cast<double>(ok) / static_cast<double>(seconds),
        times.empty() ? 0.0 : sum / static_cast<double>(times.size()), at(0.5), at(0.99),
        failed.load());
    if (inProcess) inProcess->Stop();
    for (auto& p : servers) p.Stop();
    cleanup();
    return failed == 0 ? 0 : 1;
}
