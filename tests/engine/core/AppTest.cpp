#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {

TEST(App, ClocksAdvanceVirtuallyAndRealTimeRunsWhilePaused) {
    App app{AppConfig{.wallClockStartMs = 1'000'000}};
    app.clock().SetTimeScale(2);
    app.Advance(1.0);
    EXPECT_NEAR(app.clock().time(), 2.0, 1e-6);
    EXPECT_NEAR(app.clock().unscaledTime(), 1.0, 1e-6);
    app.SetPaused(true);
    // Real time moves on by itself here: 1 s from Advance plus 3600 s gives 3601 s, and the wall
    // clock reads 1'000'000 + 3'601'000 ms. Game time stays at 2.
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
    // A default thread id stands for no thread, so this shows that Post queued the callback
    // without running it. The join above also orders the worker's access before this read.
    EXPECT_EQ(ranOn, std::thread::id());
    app.Step();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(App, StateIsPerApplication) {
    struct Counter {
        int n = 0;
    };
    {
        // The scope destroys this App before the next one is built, which takes the stored 5 with
        // it. State makes a Counter on first use, so the fresh App reads 0.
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
    // Seeding again restarts the sequence, so the same 100 draws with the same bounds must repeat
    // value for value.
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

// A listener's owner frees what the listener points at once RemoveListener returns, while
// another thread may be logging through it (a store's writer thread at shutdown).
TEST(App, RemovingAConsoleListenerWaitsForItsCallOnAnotherThread) {
    Console console;
    console.SetEcho(false);
    std::atomic<bool> inside{false}, release{false}, removed{false}, removedWhileInside{false};
    auto owned = std::make_unique<int>(7);
    int* target = owned.get();
    const int id =
        console.AddListener([&, target](const std::string&, const std::string&, LogType) {
            inside = true;
            while (!release) std::this_thread::yield();
            removedWhileInside = removed.load();
            *target += 1;  // freed by the remover only after this call ends
        });
    std::thread logger([&] { console.Error("from the writer"); });
    while (!inside) std::this_thread::yield();
    std::thread remover([&] {
        console.RemoveListener(id);
        removed = true;
        owned.reset();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a wrong early return
    release = true;
    logger.join();
    remover.join();
    EXPECT_FALSE(removedWhileInside);
    EXPECT_TRUE(removed);
    console.Error("after");  // the listener is gone: nothing runs, nothing is touched
}

TEST(App, AConsoleListenerMayRemoveItselfOrAnotherWhileRunning) {
    Console console;
    console.SetEcho(false);
    int first = 0, second = 0;
    int secondId = 0;
    int firstId = 0;
    firstId = console.AddListener([&](const std::string&, const std::string&, LogType) {
        ++first;
        console.RemoveListener(secondId);  // not yet run in this call: skipped, no wait
        console.RemoveListener(firstId);   // itself: no wait for its own call
    });
    secondId =
        console.AddListener([&](const std::string&, const std::string&, LogType) { ++second; });
    console.Log("one");
    console.Log("two");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

// ---------------------------------------------------------------------------------------------
// How long the application can go without a frame: what a window at rest sleeps.

Routine Waits(float game, float real) {
    // The waits run one after the other, so the real-time wait starts counting only when the
    // game-time wait has ended.
    co_await WaitSeconds{game};
    co_await WaitRealSeconds{real};
}
Routine EveryFrame() {
    for (;;) co_await NextFrame{};
}
Routine Never() {
    // The condition stays false, and as no time can be given for a condition, the routine has to
    // be polled each frame.
    co_await WaitUntil{[] { return false; }};
}
struct Idle : Component {
    std::string TypeName() const override { return "Idle"; }
};
Routine Awaits(std::shared_ptr<AsyncOperation> op) {
    co_await op;
}
class Pending : public AsyncOperation {
  public:
    void Finish() { Complete(); }
};

TEST(AppIdle, NothingScheduledSleepsForEverAndTimedWaitsSetTheTime) {
    App app;
    EXPECT_TRUE(std::isinf(app.IdleFor()));

    app.clock().SetTimeScale(0.5f);
    RoutineHandle timed = app.routines().Start(nullptr, Waits(2, 3));
    EXPECT_NEAR(app.IdleFor(), 4, 1e-6);  // 2 s of game time at half speed
    // IdleFor reports the nearest deadline: the requested 1.5 s beats the 4 s left on the routine.
    app.RequestFrameIn(1.5);
    EXPECT_NEAR(app.IdleFor(), 1.5, 1e-6);
    app.Step();  // a request holds until the next frame
    EXPECT_NEAR(app.IdleFor(), 4 - 1.0 / 60, 1e-6);
    app.clock().SetTimeScale(0);  // frozen game time never wakes
    app.Advance(4.1);
    EXPECT_TRUE(std::isinf(app.IdleFor()));
    app.clock().SetTimeScale(1);
    // Only half of one 1/60 s frame has counted as game time, so about 1.99 s is left. The wait
    // ends close to the end of these 2 s, with nearly all of the 3 s real wait still to run.
    app.Advance(2);  // the game-time wait ends; the real one starts in that frame
    EXPECT_GT(app.IdleFor(), 2.9);
    EXPECT_LE(app.IdleFor(), 3);
    // Left running, the real wait would have about 0.4 s remaining at the last check and would
    // hide the 7 s.
    timed.Stop();

    app.mainThread().PostDelayed([] {}, 2.5, app.clock().realtimeSinceStartup());
    EXPECT_NEAR(app.IdleFor(), 2.5, 1e-6);
    app.Advance(2.6);
    GameObject::Destroy(GameObject::Create("Later"), 7);
    EXPECT_NEAR(app.IdleFor(), 7, 1e-6);
}

TEST(AppIdle, AnythingThatMovesNeedsTheNextFrame) {
    struct Case {
        const char* what;
        std::function<void(App&)> start;
    };
    auto op = std::make_shared<Pending>();
    const Case cases[] = {
        {"a routine waiting frames", [](App& a) { a.routines().Start(nullptr, EveryFrame()); }},
        {"a routine waiting a condition", [](App& a) { a.routines().Start(nullptr, Never()); }},
        {"a tween",
         [](App&) {
             DoScale(GameObject::Create("Pulse"), {2, 2, 2}, 1);
         }},
        {"a component yet to start", [](App&) { GameObject::Create("New")->AddComponent<Idle>(); }},
        {"work posted for the main thread", [](App& a) { a.mainThread().Post([] {}); }},
        {"a routine whose operation is done",
         [op](App& a) {
             // The routine must be suspended on the operation before Finish is called, so that
             // completion is what makes the next frame necessary.
             a.routines().Start(nullptr, Awaits(op));
             op->Finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App app;
        // A frame runs first so that the 0 below comes from the case and not from start-up work.
        app.Step();
        c.start(app);
        EXPECT_EQ(app.IdleFor(), 0);
    }
    App app;
    auto open = std::make_shared<Pending>();
    app.routines().Start(nullptr, Awaits(open));
    EXPECT_TRUE(std::isinf(app.IdleFor()));  // its completion is posted, and the post wakes
}

// A scene switched in at a frame's end has objects that have not started: that frame is
// marked so that a window does not present it, and the next frame (which starts them) is not.
TEST(AppFrames, TheFrameThatSwitchesScenesIsMarkedAndTheNextIsNot) {
    App app;
    app.scenes().Register("A", [](Scene&) { GameObject::Create("InA"); });
    app.scenes().Register("B", [](Scene&) { GameObject::Create("InB")->AddComponent<Idle>(); });
    app.scenes().LoadScene("A");  // outside a frame: at once, started by the first frame
    app.Step();
    EXPECT_FALSE(app.sceneSwitchedThisFrame());
    struct Switcher : Component {
        std::string TypeName() const override { return "Switcher"; }
        void Update() override { App::Current().scenes().LoadScene("B"); }
    };
    GameObject::Create("Go")->AddComponent<Switcher>();
    app.Step();  // the switcher's first update asks for B, switched in at this frame's end
    EXPECT_TRUE(app.sceneSwitchedThisFrame());
    EXPECT_EQ(app.scenes().activeSceneName(), "B");
    EXPECT_EQ(app.IdleFor(), 0);  // B's component is yet to start
    app.Step();
    EXPECT_FALSE(app.sceneSwitchedThisFrame());
}

TEST(AppIdle, PostsFromAnyThreadCallTheWakeHook) {
    App app;
    // Atomic because the hook runs inside Post, on the posting thread. Both calls are counted
    // although no frame runs.
    std::atomic<int> woken = 0;
    app.mainThread().SetWakeHook([&] { ++woken; });
    std::thread worker([&] { app.mainThread().Post([] {}); });
    worker.join();
    app.mainThread().PostDelayed([] {}, 1, 0);
    EXPECT_EQ(woken, 2);
    // The hook refers to a local that is destroyed before app, so it is removed first.
    app.mainThread().SetWakeHook({});
}

Routine WaitAWhile() {
    co_await WaitSeconds{5};
}

Routine WaitAFrame() {
    co_await NextFrame{};
}

TEST(App, AStepIsDueForFrameWaitsFinishedOperationsScenesAndPostsButNotForTweensOrTimedWaits) {
    App app;
    GameObject* host = GameObject::Create("Host");
    EXPECT_FALSE(app.StepDue()) << "nothing at all";

    // A timed wait and a tween want frames at the frame rate, not at once.
    app.routines().Start(nullptr, WaitAWhile());
    DoScale(host, {2, 2, 2}, 1.0f);
    EXPECT_FALSE(app.StepDue());

    app.routines().Start(nullptr, WaitAFrame());
    EXPECT_TRUE(app.StepDue()) << "a routine waiting for the next frame";
    app.Step();
    EXPECT_FALSE(app.StepDue()) << "its frame came";

    app.mainThread().Post([] {});
    EXPECT_TRUE(app.StepDue()) << "posted work";
    app.Step();
    EXPECT_FALSE(app.StepDue());
}

TEST(App, StepsRunBackToBackForTheirTimeOrUntilEnded) {
    App app;
    EXPECT_FALSE(app.stepsBackToBack());
    app.RunStepsBackToBack(3);
    EXPECT_TRUE(app.stepsBackToBack());
    app.clock().AdvanceReal(2.9);
    EXPECT_TRUE(app.stepsBackToBack());
    app.clock().AdvanceReal(0.2);
    EXPECT_FALSE(app.stepsBackToBack()) << "a start that stalls goes back to the frame rate";
    app.RunStepsBackToBack(3);
    app.EndStepsBackToBack();
    EXPECT_FALSE(app.stepsBackToBack());
}

}  // namespace
