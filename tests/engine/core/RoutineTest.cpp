/*
 * Exercises coroutine routines that the App resumes once per frame. Start runs a routine at once
 * up to its first co_await, and later Steps carry it on when its wait is over. The small routines
 * below leave marks in a Trace or a counter, so the tests can tell in which frame each part ran. A
 * routine is tied to a host component and stops when that host is disabled, deactivated or
 * destroyed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/App.h"

using namespace engine;

namespace {

// Has no behaviour of its own and serves as the owner whose enabled and active state decides
// whether a routine may run.
class Host : public Component {};

struct Trace {
    std::vector<std::string> lines;
    uint64_t resumedFrame = 0;
};

Routine WaitThenMark(Trace* t, float seconds) {
    t->lines.push_back("begin");
    co_await WaitSeconds{seconds};
    t->resumedFrame = App::Current().frameCount();
    t->lines.push_back("end");
}

Routine FrameLoop(int* counter) {
    for (;;) {
        // Counts before waiting, so Start alone brings the counter to 1 and each frame in which
        // the routine runs adds one more.
        ++*counter;
        co_await NextFrame{};
    }
}

Routine Inner(Trace* t) {
    t->lines.push_back("inner-begin");
    co_await NextFrame{};
    co_await NextFrame{};
    t->lines.push_back("inner-end");
}

Routine Outer(Trace* t) {
    t->lines.push_back("outer-begin");
    co_await Inner(t);
    t->lines.push_back("outer-end");
}

Routine Thrower() {
    // Waiting first means the error is thrown when a later frame resumes the routine, not inside
    // the Start call.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

Routine CatchesNested(Trace* t) {
    try {
        // An exception that leaves the inner routine is thrown again at this co_await, so an
        // ordinary try block can catch it.
        co_await Thrower();
    } catch (const std::exception& e) {
        t->lines.push_back(std::string("caught ") + e.what());
    }
}

Routine WaitFor(std::shared_ptr<AsyncOperation> op, Trace* t) {
    co_await op;
    t->lines.push_back("op done");
}

class ManualOp : public AsyncOperation {
  public:
    void Finish() { Complete(); }
};

struct RoutineTest : ::testing::Test {
    App app{AppConfig{.echoConsole = false}};
    // app is declared first because Create needs a living App.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    Trace t;
};

TEST_F(RoutineTest, RunsAtOnceUpToTheFirstWait) {
    app.routines().Start(host, WaitThenMark(&t, 1));
    EXPECT_EQ(t.lines, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, OneSecondWaitWithPointThreeStepResumesOnTheFourthFrame) {
    uint64_t startFrame = app.frameCount();
    app.routines().Start(host, WaitThenMark(&t, 1.0f));
    // Three steps add up to 0.9 s, which is short of 1 s. The fourth brings 1.2 s, so the routine
    // resumes in frame startFrame + 4.
    for (int i = 0; i < 3; ++i) app.Step(0.3);
    EXPECT_EQ(t.lines.size(), 1u);
    app.Step(0.3);
    EXPECT_EQ(t.resumedFrame, startFrame + 4);
}

TEST_F(RoutineTest, WaitZeroSecondsResumesNextFrame) {
    // A wait of zero still gives up control until the next frame and does not continue inside
    // Start.
    app.routines().Start(host, WaitThenMark(&t, 0));
    EXPECT_EQ(t.lines.size(), 1u);
    app.Step();
    EXPECT_EQ(t.lines.size(), 2u);
}

TEST_F(RoutineTest, ScaledWaitFollowsTimeScaleRealWaitDoesNot) {
    app.clock().SetTimeScale(0.5f);
    app.routines().Start(host, WaitThenMark(&t, 1));
    // At half speed 1.5 s gives 0.75 s of game time, which is too little. The further 0.6 s makes
    // it 1.05 s.
    app.Advance(1.5);
    EXPECT_EQ(t.lines.size(), 1u);
    app.Advance(0.6);
    EXPECT_EQ(t.lines.size(), 2u);
}

TEST_F(RoutineTest, StopsWithItsHostDisabledDeactivatedOrDestroyed) {
    for (int mode = 0; mode < 3; ++mode) {
        auto* h = GameObject::Create("h")->AddComponent<Host>();
        int counter = 0;
        auto handle = app.routines().Start(h, FrameLoop(&counter));
        app.Step();
        // One count comes from Start and one from the Step.
        EXPECT_EQ(counter, 2);
        if (mode == 0) h->SetEnabled(false);
        if (mode == 1) h->gameObject()->SetActive(false);
        if (mode == 2) GameObject::Destroy(h->gameObject());
        app.Step();
        app.Step();
        EXPECT_FALSE(handle.IsRunning()) << "mode " << mode;
        // Destruction is deferred to the end of the frame, so in that mode the loop may run once
        // more before it stops.
        EXPECT_LE(counter, 3) << "mode " << mode;
        // Mode 2 is left out because h no longer exists there.
        if (mode < 2) {  // coming back does not restart it
            h->SetEnabled(true);
            h->gameObject()->SetActive(true);
            int before = counter;
            app.Step();
            EXPECT_EQ(counter, before);
        }
    }
}

TEST_F(RoutineTest, StopThroughHandleAndRefusedOnInactiveHost) {
    int counter = 0;
    auto handle = app.routines().Start(host, FrameLoop(&counter));
    handle.Stop();
    app.Step();
    EXPECT_EQ(counter, 1);
    host->SetEnabled(false);
    // A refused start does not run the routine even up to its first wait, so the counter keeps its
    // value of 1.
    auto refused = app.routines().Start(host, FrameLoop(&counter));
    EXPECT_FALSE(refused.IsRunning());
    EXPECT_EQ(counter, 1);
}

TEST_F(RoutineTest, WaitsOnANestedRoutine) {
    app.routines().Start(host, Outer(&t));
    // Awaiting a nested routine starts it at once, so both begin lines are there before a frame
    // has run. When the inner routine ends, the outer one goes on in that same frame.
    EXPECT_EQ(t.lines, (std::vector<std::string>{"outer-begin", "inner-begin"}));
    app.Step();
    EXPECT_EQ(t.lines.size(), 2u);
    app.Step();
    EXPECT_EQ(t.lines,
              (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
}

TEST_F(RoutineTest, NestedErrorReachesTheAwaitingRoutine) {
    app.routines().Start(host, CatchesNested(&t));
    app.Step();
    EXPECT_EQ(t.lines, (std::vector<std::string>{"caught boom"}));
}

TEST_F(RoutineTest, UncaughtErrorEndsTheRoutineAndIsLogged) {
    std::vector<std::string> errors;
    // An error nobody catches ends the routine and reaches the console as LogType::Exception. It
    // does not escape from Step.
    app.console().AddListener([&](const std::string& m, const std::string&, LogType type) {
        if (type == LogType::Exception) errors.push_back(m);
    });
    auto h = app.routines().Start(host, Thrower());
    app.Step();
    EXPECT_FALSE(h.IsRunning());
    // Asserts instead of expecting, because the next line reads element 0.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST_F(RoutineTest, WaitsOnAnAsyncOperationAndConditions) {
    auto op = std::make_shared<ManualOp>();
    app.routines().Start(host, WaitFor(op, &t));
    app.Step();
    EXPECT_TRUE(t.lines.empty());
    op->Finish();
    app.Step();
    EXPECT_EQ(t.lines, (std::vector<std::string>{"op done"}));
}

Routine UntilFlag(bool* flag, int* evaluations, Trace* t) {
    // The lambda copies the pointers, not what they point to, so a later change of the flag is
    // seen.
    co_await WaitUntil{[=] {
        ++*evaluations;
        return *flag;
    }};
    t->lines.push_back("flag");
}

TEST_F(RoutineTest, ConditionIsCheckedOncePerFrameFromTheNextFrame) {
    bool flag = false;
    int evaluations = 0;
    app.routines().Start(host, UntilFlag(&flag, &evaluations, &t));
    // Start does not evaluate the condition. The first check comes in the next frame, so three
    // frames give three evaluations.
    EXPECT_EQ(evaluations, 0);
    app.Frames(3);
    EXPECT_EQ(evaluations, 3);
    flag = true;
    app.Step();
    EXPECT_EQ(t.lines.size(), 1u);
}

Routine SelfDisabling(Host* h, int* counter) {
    ++*counter;
    // The code keeps running up to the next co_await, where the routine is dropped, so the second
    // increment is not reached.
    h->SetEnabled(false);  // stops this very routine while it runs
    co_await NextFrame{};
    ++*counter;
}

TEST_F(RoutineTest, ARoutineCanStopItsOwnHost) {
    int counter = 0;
    auto handle = app.routines().Start(host, SelfDisabling(host, &counter));
    EXPECT_FALSE(handle.IsRunning());
    app.Step();
    EXPECT_EQ(counter, 1);
}

}  // namespace
