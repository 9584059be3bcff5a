#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/App.h"

using namespace engine;

namespace {

TEST(App, ClocksAdvanceVirtuallyAndRealTimeRunsWhilePaused) {
    App app{AppConfig{.wallClockStartMs = 1'000'000}};
    app.clock().SetTimeScale(2);
    app.Advance(1.0);
    EXPECT_NEAR(app.clock().time(), 2.0, 1e-6);
    EXPECT_NEAR(app.clock().unscaledTime(), 1.0, 1e-6);
    app.SetPaused(true);
    app.clock().AdvanceReal(3600);
    EXPECT_NEAR(app.clock().realtimeSinceStartup(), 3601.0, 1e-6);
    EXPECT_EQ(app.clock().wallClockMs(), 1'000'000 + 3'601'000);
    EXPECT_NEAR(app.clock().time(), 2.0, 1e-6);
}

TEST(App, MainThreadQueueRunsPostsFromOtherThreadsInTheFrame) {
    App app;
    std::thread::id ranOn;
    std::thread worker([&] { app.mainThread().Post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    app.Step();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(App, StateIsPerApplication) {
    struct Counter {
        int n = 0;
    };
    {
        App app;
        app.State<Counter>().n = 5;
        EXPECT_EQ(app.State<Counter>().n, 5);
    }
    App fresh;
    EXPECT_EQ(fresh.State<Counter>().n, 0);
}

TEST(App, SeededRandomIsRepeatableAndRangesExcludeTheTop) {
    App a{AppConfig{.randomSeed = 42}};
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) {
        int v = a.random().Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        first.push_back(v);
    }
    a.random().Seed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.random().Range(0, 3), first[static_cast<size_t>(i)]);
}

TEST(App, ConsoleNotifiesWithAStackForErrors) {
    App app{AppConfig{.echoConsole = false}};
    std::string stack;
    LogType got = LogType::Log;
    app.console().AddListener([&](const std::string&, const std::string& s, LogType t) {
        stack = s;
        got = t;
    });
    app.console().Error("bad");
    EXPECT_EQ(got, LogType::Error);
    EXPECT_FALSE(stack.empty());
}

}  // namespace
