// eggidle-soak: a long fault storm against the local server. Starts a server in this process with
// a fault plan of every kind (drops, HTTP 500, empty and garbled bodies, chosen codes, delays),
// sends signed requests of every operation from several clients, and prints the tally of what
// came back. Exit code 0 when every request ended in exactly one outcome and the server still
// serves honestly at the end.
//
//     eggidle-soak [--requests N] [--clients N] [--seed N]

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SoakKit.h"
#include "engine/services/json/Json.h"
#include "server/Server.h"
#include "server/cash/Wire.h"

namespace {

using engine::json::Value;

using soak::Arg;
using soak::kKeys;
using soak::NewOperationKey;
using soak::NowSeconds;

// path points at a string literal, and main relies on that pointer to recognise the login. An
// empty object as body still means a POST; only null selects a GET.
struct Op {
    const char* path;
    Value body;  // null: a GET
};

// The login must stay first, because main sends ops[0] whenever a client needs a token. The udid
// goes into the login and the open and union ids, so clients don't share them. The progress value
// is a string holding JSON text, not a nested object.
std::vector<Op> Operations(const std::string& udid) {
    return {
        {"/api/v1/user/login", {{"type", 1}, {"bundle_version", 1}, {"d_udid", udid}}},
        {"/api/v1/user/progress/save", {{"progress", R"({"userInfo":{"maxEggLv":12}})"}}},
        {"/api/v1/plovery/smash", {{"type", 3}}},
        {"/api/v1/dailytask/coin", {{"amount", 20}, {"task_type", 1}, {"from_ad", 1}}},
        {"/api/v1/bubble/coin", {{"amount", 10}, {"type", 1}}},
        {"/api/v1/fly/coin", {{"amount", 30}, {"type", 1}}},
        {"/api/v1/coin/consume", {{"amount", 1}, {"type", 2}}},
        {"/api/v1/cash/apply", {{"cash_config_id", 1}, {"wx_open_id", "open-" + udid}}},
        {"/api/v1/cash/rulelist", Value::object()},
        {"/api/v1/cash/history", {{"page_index", 0}, {"page_size", 500}}},
        {"/api/v1/verifycode/get", {{"phone", "8613800138000"}, {"type", 1}}},
        {"/api/v1/user/phone/bind", {{"phone", "8613800138000"}, {"code", "123456"}}},
        {"/api/v1/user/wechat/bind", {{"open_id", "open-" + udid}, {"unionid", "u-" + udid}}},
        {"/api/v1/ip/record", {{"url", "http://x/ipinfo"}, {"country_code", "CN"}}},
        {"/s3/config.json", nullptr},
        {"/ipinfo", nullptr},
        {"/", nullptr},
    };
}

/// What one request ended in.
std::string Outcome(const httplib::Result& r) {
    // Without an answer there is no response to dereference, so this test comes before the others.
    if (!r) return "no answer (" + httplib::to_string(r.error()) + ")";
    if (r->status != 200) return "http " + std::to_string(r->status);
    // Tested before parsing, so that an empty body is tallied apart from a garbled one.
    if (r->body.empty()) return "empty body";
    auto doc = engine::json::Parse(r->body);
    if (!doc || !doc->is_object()) return "not JSON";
    auto code = doc->find("code");
    // A JSON object without a code still counts as an outcome of its own.
    if (code == doc->end()) return "document";
    if (!code->is_number_integer()) return "no integer code";
    const int c = code->get<int>();
    return c == 0 ? "code 0" : "code " + std::to_string(c);
}

}  // namespace

int main(int argc, char** argv) {
    const long long requests = Arg(argc, argv, "--requests", 10000);
    const long long clients = Arg(argc, argv, "--clients", 8);
    const long long seed = Arg(argc, argv, "--seed", 1);
    if (requests < 1 || clients < 1 || clients > 64 || seed < 1) {
        std::fprintf(stderr, "usage: eggidle-soak [--requests N] [--clients 1..64] [--seed N]\n");
        return 2;
    }
    auto plan = server::FaultPlan::FromJson(
        Value{{"seed", seed},
              {"rules", Value::array({
                            Value{{"fault", "drop"}, {"probability", 0.05}},
                            Value{{"fault", "http500"}, {"probability", 0.05}},
                            Value{{"fault", "empty"}, {"probability", 0.05}},
                            Value{{"fault", "garbled"}, {"probability", 0.05}},
                            Value{{"fault", "code"}, {"code", 30201}, {"probability", 0.05}},
                            Value{{"delayMs", 30}, {"probability", 0.05}},
                        })}});
    if (!plan) {
        std::fprintf(stderr, "eggidle-soak: %s\n", plan.error().c_str());
        return 1;
    }
    server::ServerOptions options;
    options.settings = soak::Settings({{"startDiamonds", 1000000}, {"startCoupons", 100000}});
    options.faults = *plan;
    options.seed = static_cast<std::uint64_t>(seed);
    options.threads = static_cast<int>(clients) + 4;
    auto started = server::LocalServer::Start(std::move(options));
    if (!started) {
        std::fprintf(stderr, "eggidle-soak: %s\n", started.error().c_str());
        return 1;
    }
    auto& srv = **started;
    auto cipher = *server::cash::BodyCipher::Create(kKeys);

    std::mutex tallyMutex;
    std::map<std::string, long long> tally;
    std::atomic<long long> next{0}, ended{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (long long k = 0; k < clients; ++k) {
        threads.emplace_back([&, k] {
            const std::string udid = "soak-" + std::to_string(k);
            const auto ops = Operations(udid);
            std::mt19937 rng(static_cast<unsigned>(seed * 1000 + k));
            httplib::Client http("127.0.0.1", srv.port());
            http.set_tcp_nodelay(true);
            http.set_read_timeout(10, 0);
            std::int64_t userId = 0;
            std::string token;
            std::map<std::string, long long> mine;
            while (next++ < requests) {
                const bool relogin = token.empty() || rng() % 50 == 0;
                const Op& op = relogin ? ops[0] : ops[rng() % ops.size()];
                httplib::Result r = [&] {
                    if (op.body.is_null()) return http.Get(op.path);
                    auto sealed = server::cash::SealRequest(
                        *cipher, kKeys.salt, engine::json::Dump(op.body), userId, NowSeconds());
                    return http.Post(op.path,
                                     httplib::Headers{{"Authorization", token},
                                                      {"Idempotency-Key", NewOperationKey()}},
                                     httplib::Params{{"data", sealed.data},
                                                     {"signature", sealed.signature},
                                                     {"timestamp", sealed.timestamp}});
                }();
                const std::string outcome = Outcome(r);
                ++mine[outcome];
                ++ended;
                if (op.path == ops[0].path && outcome == "code 0") {
                    auto doc = *engine::json::Parse(r->body);
                    userId = doc["data"]["user_id"].get<std::int64_t>();
                    token = doc["data"]["authorization"].get<std::string>();
                }
            }
            std::lock_guard lock(tallyMutex);
            for (const auto& [o, n] : mine) tally[o] += n;
        });
    }
    for (auto& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // After the storm, without faults: the server still answers a login honestly.
    srv.SetFaults({});
    httplib::Client http("127.0.0.1", srv.port());
    auto sealed = server::cash::SealRequest(*cipher, kKeys.salt,
                                            R"({"type":1,"d_udid":"soak-after"})", 0, NowSeconds());
    auto after = http.Post("/api/v1/user/login", httplib::Headers{{"Authorization", ""}},
                           httplib::Params{{"data", sealed.data},
                                           {"signature", sealed.signature},
                                           {"timestamp", sealed.timestamp}});
    const bool healthy = Outcome(after) == "code 0";

    long long total = 0;
    std::printf("eggidle-soak: %lld requests from %lld clients in %.1f s (%.0f/s)\n", requests,
                clients, seconds, static_cast<double>(requests) / seconds);
    for (const auto& [o, n] : tally) {
        std::printf("  %-40s %7lld\n", o.c_str(), n);
        total += n;
    }
    std::printf("  %-40s %7lld\n", "total outcomes", total);
    std::printf("  server healthy afterwards: %s\n", healthy ? "yes" : "NO");
    srv.Stop();
    return total == requests && ended == requests && healthy ? 0 : 1;
}
