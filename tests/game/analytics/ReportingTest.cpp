#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "analytics/AnalyticsUtil.h"
#include "analytics/BuglyUtil.h"
#include "analytics/OrvaneAnalytics.h"
#include "analytics/RangersLogUtil.h"
#include "analytics/VexorCrashlytics.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"
#include "sdk/reports/ReportPlugins.h"
#include "support/TestKit.h"

using BaseFramework::AnalyticsUtil;
using BaseFramework::OrvaneAnalytics;
using BaseFramework::RangersLogUtil;

using BaseFramework::VexorCrashlytics;
using BaseFramework::ThirdPlugin::Bugly::BuglyUtil;
using nlohmann::json;

namespace {

// Holds one app per test, with the report files and the console copy that belong to it. SetUp must
// have run before anything is logged, because the listener records only lines written after it was
// added.
class ReportingTest : public ::testing::Test {
  protected:
    // The config is filled in by a lambda called on the spot, since the app takes it at
    // construction and the echo has to be off by then.
    engine::App app{[] {
        engine::AppConfig c;
        c.echoConsole = false;
        return c;
    }()};
    testkit::TempDir dir{"eggidle-reports"};
    std::vector<std::pair<engine::LogType, std::string>> console;
    std::mutex consoleLock;

    void SetUp() override {
        sdk::RegisterReportPlugins(dir.path());
        app.console().AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                // Console lines can come from other threads, as in the test that logs an error
                // from a std::thread, so every access to the copy takes this lock.
                std::lock_guard lock(consoleLock);
                console.emplace_back(t, m);
            });
    }

    /// Every line of one stand-in's file, as JSON.
    std::vector<json> Lines(const char* file) {
        // Flushes first, so that reports still on their way are in the file before it is read. A
        // file that does not exist gives an empty list, which is how a back end that was never
        // called shows up; a line that is not valid JSON throws and fails the test.
        sdk::FlushReports();
        std::vector<json> out;
        std::ifstream in(dir.path() / file);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    // Matches the whole text and the type, not a part of the line. It takes consoleLock itself,
    // and std::mutex is not recursive, so a caller must not hold the lock already.
    bool ConsoleHas(engine::LogType type, const std::string& text) {
        std::lock_guard lock(consoleLock);
        for (auto& [t, m] : console)
            if (t == type && m == text) return true;
        return false;
    }
};

}  // namespace

TEST_F(ReportingTest, AttributesReachBothBackEndsAsTexts) {
    RangersLogUtil::Init("214365", "plumtoria", false);
    // The value goes in as the number 5 and must come out as the text "5" on both sides: as a
    // member of a JSON object for Umeng, and inside a string that itself holds JSON for Rangers.
    AnalyticsUtil::Log("mergelevel", "egglevel", 5);
    AnalyticsUtil::Log("speedup_open");

    auto umeng = Lines(sdk::kUmengFile);
    ASSERT_EQ(umeng.size(), 2u);
    EXPECT_EQ(umeng[0]["method"], "onEventObject");
    EXPECT_EQ(umeng[0]["args"], json::parse(R"(["mergelevel", {"egglevel": "5"}])"));
    EXPECT_EQ(umeng[1]["args"], json::parse(R"(["speedup_open"])"));
    auto rangers = Lines(sdk::kRangersFile);
    ASSERT_EQ(rangers.size(), 3u);  // Init, then the two events
    EXPECT_EQ(rangers[1]["method"], "LogEventDic");
    EXPECT_EQ(rangers[1]["args"][1], R"({"egglevel":"5"})") << "a compact JSON object of texts";
    EXPECT_EQ(rangers[2]["method"], "LogEvent");
    EXPECT_TRUE(
        ConsoleHas(engine::LogType::Log, "[AnalyticsUtil]:name:mergelevel,dic:{[egglevel, 5]}"));
    EXPECT_TRUE(ConsoleHas(engine::LogType::Log, "[AnalyticsUtil]:name:speedup_open"));
}

TEST_F(ReportingTest, AnAbsentValueReachesNoBackEndAndRangersWaitsForInit) {
    AnalyticsUtil::Log("breakegg_gem", "egglevel", std::nullopt);
    AnalyticsUtil::Log("eggshop_open");  // before the Rangers start: Umeng only
    // The one Umeng line is eggshop_open; the event with the absent value was dropped before any
    // back end saw it and left an error line on the console instead.
    EXPECT_EQ(Lines(sdk::kUmengFile).size(), 1u);
    EXPECT_TRUE(Lines(sdk::kRangersFile).empty());
    std::lock_guard lock(consoleLock);
    bool errorLine = false;
    // rfind with position 0 looks only at the start of the text, so this accepts any error line
    // with that prefix, whatever reason follows it.
    for (auto& [t, m] : console)
        errorLine |= t == engine::LogType::Error && m.rfind("[AnalyticsUtil]:error:", 0) == 0;
    EXPECT_TRUE(errorLine);
}

TEST_F(ReportingTest, WithoutTheStandInsAnEventIsAnErrorLineNotACrash) {
    // SetUp has put the Umeng class in place, so it is taken out again here to make the call
    // inside Log fail.
    engine::JavaRegistry::Current().Remove(sdk::kUmengAgent);
    EXPECT_NO_THROW(AnalyticsUtil::Log("eggshop_buy", "egglevel", 3));
    EXPECT_TRUE(Lines(sdk::kUmengFile).empty());
}

// Stack texts in the engine's log form; each row: the text, what is posted.
TEST(StackRebuild, FollowsTheLineRules) {
    // The second row shows the usual path: outer spaces go, the colon before Merge turns into a
    // dot, and the path is cut to start at /Assets while ":42" keeps its colon. In the third row
    // only Keep:This survives the dropped frames and blank lines. The last two have no "/Assets/"
    // with that capital, so their paths stay whole and the colon before the line number becomes a
    // dot too.
    const std::pair<const char*, const char*> cases[] = {
        {"", "Empty"},
        {"  Game.Board:Merge (int a) (at /home/dev/proj/Assets/Scripts/Board.cs:42)  \n",
         "Game.Board.Merge (int a) (at /Assets/Scripts/Board.cs:42)\n"},
        {"System.Collections.Generic.List`1:Add ()\nShimEnumerator:Next ()\nBuglyAgent:Post ()\n"
         "Thing..ctor ()\n\n   \nKeep:This ()\n",
         "Keep.This ()\n"},
        {"Foo:Bar () (at Library/x.cs:3)\n", "Foo.Bar () (at Library/x.cs.3)\n"},
        {"(at /assets/a.cs:1)", "(at /assets/a.cs.1)\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(VexorCrashlytics::RebuildStack(in), out) << in;
}

TEST(StackRebuild, FramesFormatWithFileAndLineWhereKnown) {
    // Only a signature is parsed here, so file and line are added by hand. The last "::" of the
    // name becomes a dot, backslashes become slashes, and everything before /Assets is cut off.
    engine::StackFrame known =
        engine::ParseStackFrame("game::Board::Merge(int, std::string const&)");
    known.file = "C:\\work\\proj\\Assets\\Board.cpp";
    known.line = 42;
    engine::StackFrame free = engine::ParseStackFrame("main");
    // The name has parentheses of its own, in "void (int)" and in "operator()", so the argument
    // list must be taken from the last pair; the trailing const is dropped. A frame without a file
    // ends in a space after its arguments.
    engine::StackFrame templ =
        engine::ParseStackFrame("std::function<void (int)>::operator()(int) const");
    EXPECT_EQ(VexorCrashlytics::FormatFrames({known, free, templ}),
              "game::Board.Merge (int, std::string const&) (at /Assets/Board.cpp:42)\n"
              "main () \n"
              "std::function<void (int)>.operator() (int) \n");
}

TEST_F(ReportingTest, ErrorsArePostedOnceWarningsNeverAndASecondInitAddsNoHook) {
    BuglyUtil::Init("3fa91c07d2", false, true);
    BuglyUtil::Init("3fa91c07d2", false, true);
    EXPECT_EQ(VexorCrashlytics::onPostException().size(), 1u);
    app.console().Warning("just a warning");
    app.console().Log("just a line");
    app.console().Error("the board broke");
    // Joined at once, so the error has been logged before the file is read.
    std::thread([&] { app.console().Error("from another thread"); }).join();

    auto bugly = Lines(sdk::kBuglyFile);
    // One init and two errors: the second Init adds no line, and neither the warning nor the plain
    // line is posted.
    ASSERT_EQ(bugly.size(), 3u);
    EXPECT_EQ(bugly[0]["method"], "init");
    EXPECT_EQ(bugly[0]["args"], json::parse(R"(["android.app.Activity", "3fa91c07d2", false])"));
    EXPECT_EQ(bugly[1]["method"], "postException");
    EXPECT_EQ(bugly[1]["args"][0], "the board broke");
    EXPECT_NE(bugly[1]["args"][1], "") << "the stack text at hand";
    EXPECT_EQ(bugly[2]["args"][0], "from another thread");
    EXPECT_EQ(VexorCrashlytics::RebuildStack(""), "Empty");
}

namespace {
// Throws on its first Update only, so that the frame after it can show whether the app still runs.
class Thrower : public engine::Component {
  public:
    std::string TypeName() const override { return "Thrower"; }
    bool armed = true;

  protected:
    void Update() override {
        if (armed) {
            // Disarmed before the throw, because nothing after the throw would run and the next
            // frame would fail as well.
            armed = false;
            throw std::runtime_error("boom");
        }
    }
};
}  // namespace

TEST_F(ReportingTest, AnExceptionLeavingAFrameIsReportedAndTheNextFrameRuns) {
    app.scenes().Register("Empty", [](engine::Scene&) {});
    app.scenes().LoadScene("Empty");
    BuglyUtil::Init("3fa91c07d2", false, true);
    engine::GameObject::Create("Thrower")->AddComponent<Thrower>();
    // The frame loop's edge, as the platform's loop has it.
    auto frame = [&] {
        try {
            app.Step();
        } catch (...) {
            // ReportUnhandledException gets no argument, so it has to be called inside the
            // handler, while the exception is still the current one.
            ASSERT_TRUE(app.ReportUnhandledException());
        }
    };
    frame();
    // Read after the failed frame and compared only with the next one, so the test does not depend
    // on whether the frame that threw was counted.
    const uint64_t after = app.frameCount();
    frame();
    EXPECT_EQ(app.frameCount(), after + 1) << "a frame that threw must not block the next";

    auto bugly = Lines(sdk::kBuglyFile);
    ASSERT_EQ(bugly.size(), 2u);
    EXPECT_EQ(bugly[1]["args"][0], "AppDomain-exception runtime_error\nboom");
    // The second argument is the stack text; " (" stands between name and arguments in the frame
    // form, so at least one formatted frame must be there.
    EXPECT_NE(bugly[1]["args"][1].get<std::string>().find(" ("), std::string::npos);
}

namespace {

// The maker's analytics server, answering "ok" to every form and keeping what it got.
class FormServer {
  public:
    FormServer() {
        server_.Post(R"(/api/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::chrono::milliseconds hold{0};
            bool answer = true;
            {
                // Held only while the request is noted and the two settings are copied. Sleeping
                // under the lock would block the test's polling and any login request that came
                // too early, and so hide the very order being checked.
                std::lock_guard lock(mutex);
                posts.push_back({req.path, req.body});
                events.push_back("arrived " + req.path);
                if (req.path == "/api/device") hold = deviceHold, answer = deviceAnswers;
            }
            std::this_thread::sleep_for(hold);
            if (answer) res.set_content("ok", "text/plain");
            std::lock_guard lock(mutex);
            // Noted after the hold but before the library sends the response, so a request that
            // waited for this answer can only arrive later in the list.
            events.push_back("answered " + req.path);
        });
        // One request per connection: a kept-alive connection would hold the server's stop
        // until its idle time-out.
        server_.set_keep_alive_max_count(1);
        // Binds before the thread starts, so the port is known to Url() as soon as the constructor
        // is done.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FormServer() {
        // The stop makes the listening call return, and only then can the join finish; a thread
        // still joinable at destruction would end the program.
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Guards posts and events, which the server's threads write while the test reads them.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> posts;
    /// "arrived PATH" and "answered PATH", in the server's order.
    std::vector<std::string> events;
    /// How long the device report's answer is held back, and whether it has a body at all.
    std::chrono::milliseconds deviceHold{0};
    bool deviceAnswers = true;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

TEST_F(ReportingTest, FormsStartWithTheCommonFieldsAndAnAbsentIdfaIsEmpty) {
    FormServer server;
    auto& s = engine::Settings::Current();
    // The trailing slash is deliberate: the paths must still arrive as /api/login and not with a
    // doubled slash.
    s.Set("analytics.domain", server.Url() + "/");
    s.Set("app.bundleId", "org.eggidle.game");
    // Milliseconds here, whole seconds in the form: 1798000000123 is sent as 1798000000.
    app.clock().SetWallClockMs(1798000000123);
    OrvaneAnalytics::UserLogin("udid-1", std::nullopt, 42);
    OrvaneAnalytics::ADWorth("udid-1", "945000001", "bytedance_reward", 4);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            // The lock ends with this block, before the app steps and the thread sleeps, so the
            // server can record a request in between.
            std::lock_guard lock(server.mutex);
            if (server.posts.size() >= 2 || std::chrono::steady_clock::now() > end) break;
        }
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(server.mutex);
    ASSERT_EQ(server.posts.size(), 2u);
    // The two reports are independent and may arrive in either order; sorting by path puts
    // ad_worth before login.
    std::sort(server.posts.begin(), server.posts.end());
    EXPECT_EQ(server.posts[0].first, "/api/ad_worth");
    EXPECT_EQ(server.posts[0].second,
              "af_id=udid-1&bundle_id=org.eggidle.game&timestamp=1798000000&network_id=945000001"
              "&ad_source=bytedance_reward&type=4");
    EXPECT_EQ(server.posts[1].first, "/api/login");
    EXPECT_EQ(server.posts[1].second,
              "af_id=udid-1&bundle_id=org.eggidle.game&timestamp=1798000000&idfa=&user_id=42");
}

// The device report goes first on the wire: the login report leaves only once the device
// report has its answer, or has failed, however slow that answer is.
TEST_F(ReportingTest, TheLoginReportWaitsForTheDeviceReportsAnswer) {
    struct Case {
        const char* what;
        bool deviceAnswers;
    };
    for (const Case& c : {Case{"answered", true}, Case{"failed (an empty answer)", false}}) {
        SCOPED_TRACE(c.what);
        FormServer server;
        // The hold leaves room for a login report that does not wait: it would show as "arrived
        // /api/login" ahead of "answered /api/device".
        server.deviceHold = std::chrono::milliseconds(300);
        server.deviceAnswers = c.deviceAnswers;
        engine::Settings::Current().Set("analytics.domain", server.Url());
        OrvaneAnalytics::LoginReports("udid-1", std::nullopt, 42, "udid-1", /*withDevice=*/true);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard lock(server.mutex);
                // Two requests with two entries each. On a time-out the loop ends as well, and the
                // comparison below then shows which entries are lacking.
                if (server.events.size() >= 4 || std::chrono::steady_clock::now() > end) break;
            }
            app.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.events,
                  (std::vector<std::string>{"arrived /api/device", "answered /api/device",
                                            "arrived /api/login", "answered /api/login"}));
    }
}
