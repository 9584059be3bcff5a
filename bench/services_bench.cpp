// Costs of the engine services the game pays on its main thread: a records flush, the signing
// of a request body, and an HTTP round trip on loopback.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/App.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/prefs/PrefsStore.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

// Seven records of 2 KB written and flushed, as a save of the player's records does. Only what
// the main thread pays is timed: the durable write on the writer thread is waited for outside
// the clock, so every iteration starts with an idle writer.
void BM_PrefsFlushSevenRecords(benchmark::State& state) {
    testkit::TempDir dir("eggidle-bench");
    PrefsStore prefs(dir.path() / "prefs.db");
    std::string records[7];
    for (int r = 0; r < 7; ++r) records[r] = std::string(2048, static_cast<char>('a' + r));
    int generation = 0;
    for (auto _ : state) {
        ++generation;
        for (int r = 0; r < 7; ++r) {
            records[r][0] = static_cast<char>('0' + generation % 10);  // a real change each time
            prefs.SetString("record" + std::to_string(r), records[r]);
        }
        prefs.Flush();
        state.PauseTiming();
        prefs.WaitForWrites();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 7 * 2048);
}
// Fixed iterations: each one also waits for a synced commit outside the clock, which the
// library's own choice of count (from the tiny timed part) would multiply into minutes.
BENCHMARK(BM_PrefsFlushSevenRecords)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same flush including the writer thread's durable commit, for comparison.
void BM_PrefsFlushSevenRecordsDurable(benchmark::State& state) {
    testkit::TempDir dir("eggidle-bench");
    PrefsStore prefs(dir.path() / "prefs.db");
    std::string record(2048, 'r');
    int generation = 0;
    for (auto _ : state) {
        record[0] = static_cast<char>('0' + ++generation % 10);
        for (int r = 0; r < 7; ++r) prefs.SetString("record" + std::to_string(r), record);
        prefs.Flush();
        prefs.WaitForWrites();
    }
}
BENCHMARK(BM_PrefsFlushSevenRecordsDurable)->Unit(benchmark::kMicrosecond);

// A 1 KB body encrypted with AES-128-CBC, its Base64 text, and the MD5 of that text: what a
// signed request costs before it is sent. The cipher object is made once, as the game keeps it.
void BM_SignOneKilobyte(benchmark::State& state) {
    const Bytes key(16, 0x11), iv(16, 0x22);
    auto cipher = crypto::AesCbc::Create(key, iv);
    if (!cipher) {
        state.SkipWithError("no cipher");
        return;
    }
    std::string body(1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    const Bytes plain = ToBytes(body);
    for (auto _ : state) {
        Bytes sealed = (*cipher)->Encrypt(plain);
        std::string text = crypto::Base64Encode(sealed);
        std::string digest = crypto::Md5Hex(text);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_SignOneKilobyte)->Unit(benchmark::kMicrosecond);

// One GET to a loopback server and back, through the transfer thread and the main-thread queue:
// the frame loop is stepped until the completion arrives.
void BM_HttpLoopbackRoundTrip(benchmark::State& state) {
    httplib::Server server;
    server.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    // Without it the test server's own small writes wait for delayed acknowledgements (about
    // 40 ms a round), which would measure the server and not the client.
    server.set_tcp_nodelay(true);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        App app{AppConfig{.echoConsole = false}};
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/ping";
        for (auto _ : state) {
            auto r = HttpRequest::Get(url)->Send();
            while (!r->isDone()) app.Step();
            if (r->result() != HttpResult::Success) {
                state.SkipWithError(r->error().c_str());
                break;
            }
        }
    }
    server.stop();
    listener.join();
}
BENCHMARK(BM_HttpLoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
