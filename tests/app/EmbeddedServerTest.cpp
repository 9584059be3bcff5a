#include "app/EmbeddedServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cash/CashServerHelper.h"
#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/prefs/PrefsStore.h"
#include "engine/services/settings/Settings.h"
#include "support/TestKit.h"

using cash::CashServerHelper;

namespace {

/// One run of the game over a data directory: its application and its services (the shipped
/// settings), shut down in that order's reverse.
struct GameRun {
    explicit GameRun(const std::string& dataDir, int64_t wallClockStartMs = 0)
        : app(Config(wallClockStartMs)) {
        engine::ServicesOptions options;
        options.dataDir = dataDir;
        options.settingsFile = EGGIDLE_SOURCE_DIR "/assets/settings.json";
        ok = engine::Services::Start(options).ok();
    }
    ~GameRun() { engine::Services::Shutdown(); }
    static engine::AppConfig Config(int64_t wallClockStartMs) {
        engine::AppConfig config;
        config.echoConsole = false;
        config.wallClockStartMs = wallClockStartMs;
        return config;
    }
    engine::App app;
    bool ok = false;
};

TEST(EmbeddedServer, ServesEveryAddressOnLoopbackOnTheGamesClock) {
    testkit::TempDir dir("eggidle-embedded");
    GameRun run(dir.str(), 1797508800000);  // 2026-12-17 12:00:00 UTC
    ASSERT_TRUE(run.ok);
    engine::App& app = run.app;
    // What the last run's configuration stored names the last run's port.
    engine::Services::Prefs().SetString(CashServerHelper::kUrlPrefsKey, "http://127.0.0.1:1/api");
    app::StartEmbeddedServer();
    EXPECT_FALSE(engine::Services::Prefs().HasKey(CashServerHelper::kUrlPrefsKey));

    auto& settings = engine::Settings::Current();
    const std::string url = settings.GetString("cash.url");
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    EXPECT_NE(url, "http://127.0.0.1:8765/api");  // a free port, not the shipped one
    const std::string base = url.substr(0, url.size() - 4);
    EXPECT_EQ(settings.GetString("cash.s3"), base + "/s3/config.json");
    EXPECT_EQ(settings.GetString("time.webTimeUrl"), base + "/");
    EXPECT_EQ(settings.GetString("wechat.apiBase"), base);
    EXPECT_EQ(settings.GetString("analytics.domain"), base);

    httplib::Client http(base);
    auto r = http.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Date"), "Thu, 17 Dec 2026 12:00:00 GMT");
    // Moving the game's clock moves the server's from the next frame on.
    app.clock().SetWallClockMs(1797508800000 + 7200 * 1000);
    app.Step();
    r = http.Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Date"), "Thu, 17 Dec 2026 14:00:00 GMT");
    // The store opens on a thread of its own, beside the game's start.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.path() / "server.db"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "server.db"));
}

TEST(EmbeddedServer, OpensTheOperatorsConsoleOnLoopbackOnlyWhenAskedTo) {
    testkit::TempDir dir("eggidle-embedded-console");
    GameRun run(dir.str());
    ASSERT_TRUE(run.ok);
    // A port that was free a moment ago.
    int port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        port = ntohs(addr.sin_port);
        ::close(fd);
    }
    engine::Settings::Current().Set("localServer.console", port);
    app::StartEmbeddedServer();
    httplib::Client console("127.0.0.1", port);
    auto r = console.Get("/login");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("Operator console"), std::string::npos);
    EXPECT_EQ(console.Get("/applications")->status, 303);  // not signed in
    auto head = console.Head("/login");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
}

TEST(EmbeddedServer, OffLeavesTheAddressesAsWritten) {
    testkit::TempDir dir("eggidle-embedded-off");
    GameRun run(dir.str());
    ASSERT_TRUE(run.ok);
    auto& settings = engine::Settings::Current();
    settings.Set("localServer.embedded", false);
    const std::string written = settings.GetString("cash.url");
    engine::Services::Prefs().SetString(CashServerHelper::kUrlPrefsKey, "http://cash.test/api");
    app::StartEmbeddedServer();
    EXPECT_EQ(settings.GetString("cash.url"), written);
    EXPECT_TRUE(engine::Services::Prefs().HasKey(CashServerHelper::kUrlPrefsKey));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "server.db"));
}

TEST(EmbeddedServer, RefusesALinkInThePlaceOfItsStore) {
    testkit::TempDir dir("eggidle-embedded-link"), elsewhere("eggidle-embedded-elsewhere");
    const auto target = elsewhere.path() / "accounts.db";
    std::filesystem::create_symlink(target, dir.path() / "server.db");
    GameRun run(dir.str());
    ASSERT_TRUE(run.ok);
    testkit::LogCapture log;
    app::StartEmbeddedServer();
    // The store opens on its own thread, and refuses: the link is not followed.
    for (int i = 0; i < 200 && log.Joined().find("server.db") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(log.Joined().find("server.db"), std::string::npos) << log.Joined();
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "server.db"));
}

/// One run of the game with the embedded server on, in `dir`; the cash address it was given.
/// `said` gets the log of the run.
std::string RunOnce(const testkit::TempDir& dir, std::string* said = nullptr) {
    GameRun run(dir.str());
    EXPECT_TRUE(run.ok);
    testkit::LogCapture log;
    app::StartEmbeddedServer();
    if (said) *said = log.Joined();
    return engine::Settings::Current().GetString("cash.url");
}

TEST(EmbeddedServer, ListensWhereTheLastRunDidSoStoredAddressesStillAnswer) {
    testkit::TempDir dir("eggidle-embedded-port");
    const std::string first = RunOnce(dir);
    ASSERT_EQ(first.rfind("http://127.0.0.1:", 0), 0u) << first;
    EXPECT_EQ(RunOnce(dir), first);

    // The port is taken by someone else: a free one, kept for next time.
    const int taken = std::stoi(first.substr(std::string("http://127.0.0.1:").size()));
    httplib::Server squatter;
    ASSERT_TRUE(squatter.bind_to_port("127.0.0.1", taken));
    const std::string moved = RunOnce(dir);
    EXPECT_NE(moved, first);
    squatter.stop();
    EXPECT_EQ(RunOnce(dir), moved);

    // A port file that holds nonsense is said and replaced.
    for (const char* bad : {"banana\n", "80\n", "70000\n", ""}) {
        std::ofstream(dir.path() / "server.port", std::ios::trunc) << bad;
        std::string said;
        const std::string url = RunOnce(dir, &said);
        EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << bad << " -> " << url;
        EXPECT_NE(said.find("holds no port"), std::string::npos) << bad << "\n" << said;
        std::ifstream in(dir.path() / "server.port");
        int kept = 0;
        in >> kept;
        EXPECT_EQ("http://127.0.0.1:" + std::to_string(kept) + "/api", url) << bad;
    }
}

}  // namespace
