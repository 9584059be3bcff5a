/*
 * Checks pooled tasks that run a chain of delays and actions as a coroutine on a host component. A
 * test builds a task, appends steps, calls Execute and then steps the App, while Mark notes each
 * action with its frame number. In the fixture a frame lasts 0.1 s, so delays turn into exact
 * frame counts. Tasks return to their pool when they finish or are cancelled, and the tests follow
 * what becomes of them when the host is switched off, destroyed or lost with its scene. The last
 * test mixes all of this at random and checks that no task is left over.
 */
#include "_Base/tasks/CoroutineTask.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "support/TestKit.h"

using namespace BaseFramework;

namespace {

class Host : public engine::Component {};

class CoroutineTaskTest : public ::testing::Test {
  protected:
    // The App is declared before host and so is ready when the body creates the host object.
    // Config has to be static because it runs before any member exists.
    CoroutineTaskTest() : app(Config()) {
        host = engine::GameObject::Create("Board")->AddComponent<Host>();
        app.scenes().Register("Other", [](engine::Scene&) {});
    }
    static engine::AppConfig Config() {
        engine::AppConfig c;
        c.echoConsole = false;
        // Every timing below rests on this step: 1 s is 10 frames.
        c.fixedDelta = 0.1;
        return c;
    }
    // Makes an action that records its label and the current frame, such as "a@2". The label is
    // copied into the action, since the action may run many frames later.
    TaskAction Mark(std::string what) {
        return [this, what] { trace.push_back(what + "@" + std::to_string(app.frameCount())); };
    }

    engine::App app;
    Host* host = nullptr;
    std::vector<std::string> trace;
};

TEST_F(CoroutineTaskTest, ZeroDelayRunsTheActionOnTheNextFrame) {
    // A zero delay still waits for one frame, so nothing runs inside Execute.
    auto task = CoroutineTaskExtension::Delay(host, 0);
    task->Do(Mark("a")).Execute();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(task->status(), TaskStatus::Executing);
    app.Step();
    EXPECT_EQ(trace, std::vector<std::string>{"a@1"});
    EXPECT_TRUE(task->isRecycled());
    EXPECT_EQ(task->status(), TaskStatus::Done);
}

TEST_F(CoroutineTaskTest, ActionsWithoutDelayRunInsideExecuteAndFinishThere) {
    bool finished = false;
    auto task = TaskHelper::Create<CoroutineTask>();
    task->SetBehaviour(host).Do(Mark("a"), Mark("b")).OnFinish([&] { finished = true; });
    task->Execute();
    // Without a delay there is nothing to wait for: both actions run in frame 0, before Execute
    // returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"a@0", "b@0"}));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(task->isRecycled());  // back in its pool when Execute returns
    EXPECT_EQ(SimplePool<CoroutineTask>::instance().cachedCount(), 1u);
}

TEST_F(CoroutineTaskTest, StepsRunStrictlyInAppendOrder) {
    CoroutineTaskExtension::CreatCoroutineTask(host)
        ->Delay(0.2f)
        .Do(Mark("a"))
        .Delay(1)
        .Do(Mark("b"))
        .Execute();
    app.Advance(2.0);
    // 0.2 s is 2 frames, and the further 1 s adds 10, which gives frame 12.
    EXPECT_EQ(trace, (std::vector<std::string>{"a@2", "b@12"}));
}

TEST_F(CoroutineTaskTest, SeveralDelaysWaitTheirSumAndNonPositiveOnesAFrameEach) {
    CoroutineTaskExtension::CreatCoroutineTask(host)
        ->Delay(0.3f, 0.0f, -1.0f, 0.2f)
        .Do(Mark("a"))
        .Execute();
    app.Frames(10);
    // 3 frames, then 1, then 1, then 2.
    EXPECT_EQ(trace, std::vector<std::string>{"a@7"});
    // Delay with no arguments also waits one frame: started at frame 10, it runs at 11.
    CoroutineTaskExtension::CreatCoroutineTask(host)->Delay().Do(Mark("empty")).Execute();
    app.Step();
    EXPECT_EQ(trace.back(), "empty@11");
}

TEST_F(CoroutineTaskTest, ShortcutNamesFollowTheHostObject) {
    // The name is the host object's name plus the kind of delay, with numbers written without
    // trailing zeros. A bare task has only the object's name.
    EXPECT_EQ(CoroutineTaskExtension::Delay(host, 0.2f)->name(), "Board_delay_0.2");
    EXPECT_EQ(CoroutineTaskExtension::Delay(host, 1.5f)->name(), "Board_delay_1.5");
    EXPECT_EQ(CoroutineTaskExtension::Delay(host, engine::Routine())->name(), "Board_enumerator");
    EXPECT_EQ(CoroutineTaskExtension::Delay(host, YieldInstruction(engine::NextFrame{}))->name(),
              "Board_yieldInstruction");
    EXPECT_EQ(CoroutineTaskExtension::Delay(host, [] { return true; })->name(), "Board_waitUntil");
    EXPECT_EQ(CoroutineTaskExtension::CreatCoroutineTask(host)->name(), "Board");
}

TEST_F(CoroutineTaskTest, DeactivatedHostNeverRunsAndIsRecycledAtSceneUnload) {
    testkit::LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    bool finished = false;
    auto task = CoroutineTaskExtension::Delay(host, 1.0f);
    task->Do(Mark("a")).OnFinish([&] { finished = true; }).Execute();
    app.Advance(0.5);
    // Switching the host off ends the routine for good, but the task is not told: it stays
    // Executing, neither finished nor recycled.
    host->gameObject()->SetActive(false);
    app.Advance(2.0);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(finished);
    EXPECT_EQ(task->status(), TaskStatus::Executing);
    EXPECT_FALSE(task->isRecycled());

    // Unloading the scene is what returns such a stranded task to its pool and leaves the manager
    // with no live ones.
    app.scenes().LoadScene("Other");
    EXPECT_TRUE(task->isRecycled());
    EXPECT_TRUE(cap.Has("Recycle coroutine task [Board_delay_1]"));
    EXPECT_EQ(CoroutineTaskManager::instance().liveCount(), 0u);
}

TEST_F(CoroutineTaskTest, DestroyedHostStopsTheTask) {
    testkit::LogCapture cap;
    auto task = CoroutineTaskExtension::Delay(host, 1.0f);
    task->Do(Mark("a")).Execute();
    engine::GameObject::Destroy(host->gameObject());
    app.Advance(2.0);
    EXPECT_TRUE(trace.empty());
    // Asks for the check on this one task. Its host is gone, so it is recycled without waiting for
    // a scene change.
    TaskHelper::CheckAndRecycle(task);
    EXPECT_TRUE(task->isRecycled());
}

TEST_F(CoroutineTaskTest, InactiveHostAtExecuteNeverRuns) {
    host->gameObject()->SetActive(false);
    auto task = CoroutineTaskExtension::CreatCoroutineTask(host);
    task->Do(Mark("a")).Execute();
    app.Frames(3);
    EXPECT_TRUE(trace.empty());
    // Execute marks the task as Executing even though an inactive host cannot run its routine.
    EXPECT_EQ(task->status(), TaskStatus::Executing);
}

TEST_F(CoroutineTaskTest, HostlessTasksRunOnThePersistentExecutorAcrossScenes) {
    auto task = TaskHelper::Create<CoroutineTask>();
    task->Delay(1.0f).Do(Mark("a")).Execute();
    ASSERT_NE(task->behaviour(), nullptr);
    // With no host set, the task falls back to a shared executor object.
    EXPECT_EQ(task->behaviour(), CoroutineTaskExecutor::instance());
    EXPECT_EQ(task->behaviour()->gameObject()->name(), "CoroutineTaskExecutor_Singleton");
    app.Advance(0.5);
    // The delay is half over here. The action still runs afterwards, so the executor survives the
    // scene change, unlike an ordinary host.
    app.scenes().LoadScene("Other");
    app.Advance(1.0);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(CoroutineTaskTest, CancelRunsCancelChainOnlyWhileExecuting) {
    testkit::LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    bool cancelled = false;
    auto task = CoroutineTaskExtension::Delay(host, 1.0f);
    task->Do(Mark("a")).OnCancel([&] { cancelled = true; }).Execute();
    task->Cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(task->status(), TaskStatus::Canceled);
    EXPECT_TRUE(task->isRecycled());
    app.Advance(2.0);
    EXPECT_TRUE(trace.empty());  // its routine was stopped

    // This task has no delay, so it is already Done when Cancel is called. Cancel then changes
    // nothing and only logs a warning.
    auto done = CoroutineTaskExtension::CreatCoroutineTask(host);
    done->Do(Mark("x")).Execute();
    done->Cancel();
    auto lines = cap.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, 'W');
    EXPECT_EQ(lines.back().tag, "[Vexor-CoroutineTask] ");
    EXPECT_EQ(lines.back().message,
              "cancel failed! you can only cancel executing task, current status is Done");
}

TEST_F(CoroutineTaskTest, CancelFromInsideAnActionStopsTheRemainingSteps) {
    auto task = CoroutineTaskExtension::CreatCoroutineTask(host);
    // A weak pointer, because a shared one inside the task's own action would make the task own
    // itself.
    std::weak_ptr<CoroutineTask> weak = task;
    // The first action cancels the task from within its own run. The second must not follow,
    // although no frame lies between them.
    task->Do([weak] { weak.lock()->Cancel(); }, Mark("after")).Execute();
    app.Frames(2);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(task->isRecycled());
}

TEST_F(CoroutineTaskTest, ExecutingTwiceStartsOnce) {
    int started = 0;
    auto task = CoroutineTaskExtension::Delay(host, 0.5f);
    task->OnStart([&] { ++started; }).Do(Mark("a"));
    task->Execute();
    // The second call is ignored: neither the start callback nor the action runs again.
    task->Execute();
    app.Advance(1.0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(CoroutineTaskTest, ErrorInAnActionEndsTheRoutineAndLeavesTheTaskExecuting) {
    testkit::LogCapture cap;
    Log::SetLogLevel(Log::LogLevel::Verbose);
    bool finished = false;
    auto task = CoroutineTaskExtension::Delay(host, 0.1f);
    // The exception is logged and ends the routine, so the later step and the finish callback
    // never run and the status stays at Executing.
    task->Do([] { throw std::runtime_error("bad step"); }, Mark("later"))
        .OnFinish([&] { finished = true; })
        .Execute();
    app.Frames(3);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(finished);
    EXPECT_EQ(task->status(), TaskStatus::Executing);
    EXPECT_TRUE(cap.Has("bad step"));
}

TEST_F(CoroutineTaskTest, MinimumRunTimeHoldsTheFinish) {
    bool finished = false;
    auto task = CoroutineTaskExtension::CreatCoroutineTask(host);
    double start = app.clock().realtimeSinceStartup();
    double finishedAt = 0;
    // The minimum applies to the finish and not to the steps: the action runs at once, and
    // OnFinish is held back until 2 s have passed.
    task->SetMin(2).Do(Mark("a")).OnFinish([&] {
        finished = true;
        finishedAt = app.clock().realtimeSinceStartup();
    });
    task->Execute();
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_FALSE(finished);
    app.Advance(3.0);
    ASSERT_TRUE(finished);
    EXPECT_GE(finishedAt - start, 2.0 - 1e-9);
    // Allows up to two frames of 0.1 s beyond the minimum.
    EXPECT_LT(finishedAt - start, 2.2);
}

TEST_F(CoroutineTaskTest, NoStepsFinishesOnTheNextFrame) {
    bool finished = false;
    auto task = CoroutineTaskExtension::CreatCoroutineTask(host);
    // An empty task finishes one frame later, unlike a task with only actions, which finishes
    // inside Execute.
    task->OnFinish([&] { finished = true; }).Execute();
    EXPECT_FALSE(finished);
    app.Step();
    EXPECT_TRUE(finished);
}

// Takes two frames from start to end. The trace pointer may be null, for callers that only need
// the waiting.
engine::Routine Nested(std::vector<std::string>* trace) {
    if (trace) trace->push_back("nested-begin");
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (trace) trace->push_back("nested-end");
}

TEST_F(CoroutineTaskTest, WaitsOnRoutinesConditionsAndInstructions) {
    bool ready = false;
    auto task = CoroutineTaskExtension::Delay(host, Nested(&trace));
    task->Do(Mark("after-routine"))
        .Delay([&] { return ready; })
        .Do(Mark("after-until"))
        .Delay(std::vector<YieldInstruction>{engine::NextFrame{}, engine::WaitSeconds{0.3f}})
        .Do(Mark("after-instructions"))
        .Execute();
    // The nested routine has run up to its first wait by the time Execute returns.
    EXPECT_EQ(trace, std::vector<std::string>{"nested-begin"});
    app.Frames(2);
    EXPECT_EQ(trace.back(), "after-routine@2");
    // The condition is still false, so frames 3 to 5 pass without progress. Once it turns true,
    // the next frame, 6, goes on.
    app.Frames(3);
    EXPECT_EQ(trace.back(), "after-routine@2");
    ready = true;
    app.Step();
    EXPECT_EQ(trace.back(), "after-until@6");
    app.Frames(5);
    // The instructions are waited for one after another: the next frame is 7, and 0.3 s more ends
    // at 10.
    EXPECT_EQ(trace.back(), "after-instructions@10");
}

TEST_F(CoroutineTaskTest, PooledTasksAreReusedCleanly) {
    auto first = CoroutineTaskExtension::CreatCoroutineTask(host);
    first->Do(Mark("first")).Execute();
    // The first task has finished and gone back to its pool, so this call gets the same object. A
    // pointer kept after the finish may thus refer to someone else's task.
    auto second = CoroutineTaskExtension::Delay(host, 0.1f);
    EXPECT_EQ(first, second);  // the same object, popped again
    EXPECT_EQ(second->status(), TaskStatus::Unexecuted);
    EXPECT_EQ(second->streamCount(), 1u);  // only the new delay; old steps went back
    second->Do(Mark("second")).Execute();
    app.Frames(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"first@0", "second@1"}));
}

TEST_F(CoroutineTaskTest, AutoRecycleOffKeepsTheTaskUntilItsHostGoes) {
    auto task = CoroutineTaskExtension::CreatCoroutineTask(host);
    // With recycling off the task ends as Done but stays out of the pool, so its owner can still
    // read it.
    task->AutoRecycle(false).Do(Mark("a")).Execute();
    EXPECT_EQ(task->status(), TaskStatus::Done);
    EXPECT_FALSE(task->isRecycled());
    host->gameObject()->SetActive(false);
    // Without an argument it goes over all tasks. This one qualifies because its host is now
    // inactive.
    TaskHelper::CheckAndRecycle();
    EXPECT_TRUE(task->isRecycled());
}

TEST(SimpleTaskTest, RunsSynchronously) {
    engine::App app;
    std::vector<std::string> order;
    // This kind needs no host and no frame: start, action and finish all run inside Execute.
    auto task = TaskHelper::Create<SimpleTask>();
    task->OnStart([&] { order.push_back("start"); })
        .Do([&] { order.push_back("do"); })
        .OnFinish([&] { order.push_back("finish"); })
        .Execute();
    EXPECT_EQ(order, (std::vector<std::string>{"start", "do", "finish"}));
    EXPECT_TRUE(task->isRecycled());
}

}  // namespace

namespace {

// A seeded mix of hosts dying, going inactive, tasks cancelling themselves, nested waits and
// scene changes, checked for what must always hold (run under the sanitizers, it also catches
// any use of a freed task, step or routine).
TEST(CoroutineTaskChurn, PooledTasksSurviveHostsDyingAndScenesChanging) {
    engine::AppConfig config;
    config.echoConsole = false;
    engine::App app(config);
    testkit::LogCapture quiet;
    Log::SetLogLevel(Log::LogLevel::Assert);
    app.scenes().Register("A", [](engine::Scene&) {});
    app.scenes().Register("B", [](engine::Scene&) {});
    // A fixed seed gives the same sequence of events on each run, so a failure can be repeated.
    engine::Random rng(7);
    // Handles turn empty when their component is destroyed, which a raw pointer would not show.
    std::vector<engine::Handle<Host>> hosts;
    int finished = 0, started = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Tops the list up by one host a frame, to at most 8. It also ensures that the random pick
        // below has at least one to choose from.
        if (hosts.size() < 8)
            hosts.push_back(engine::GameObject::Create("H")->AddComponent<Host>());
        for (int k = 0; k < 4; ++k) {
            // The upper bound of Range is exclusive, so the size itself is never picked as an
            // index.
            engine::Handle<Host> h =
                hosts[static_cast<size_t>(rng.Range(0, static_cast<int>(hosts.size())))];
            // About one task in four has no host and runs on the shared executor.
            auto task = rng.Range(0, 4) == 0 ? TaskHelper::Create<CoroutineTask>()
                                             : CoroutineTaskExtension::CreatCoroutineTask(h.Get());
            std::weak_ptr<CoroutineTask> weak = task;
            ++started;
            // The callbacks run in later frames, after this pass of the loop is over. They hold
            // the task weakly and refer only to variables that last for the whole test.
            task->Delay(rng.Range(0.0f, 0.3f))
                .Do([weak, &rng] {
                    // About one task in six cancels itself in the middle of its chain, before the
                    // nested wait.
                    if (rng.Range(0, 6) == 0)
                        if (auto t = weak.lock()) t->Cancel();
                })
                .Delay(Nested(nullptr))
                .OnFinish([&finished] { ++finished; })
                .Execute();
        }
        // Three of the twelve values disturb the hosts or the scene; the other nine let the frame
        // pass quietly.
        switch (rng.Range(0, 12)) {
            case 0:
                if (Host* h = hosts.back().Get()) engine::GameObject::Destroy(h->gameObject());
                hosts.pop_back();
                break;
            case 1:
                // Toggles the oldest host, so an inactive one may come back to life. Tasks already
                // stranded on it do not resume.
                if (Host* h = hosts.front().Get())
                    h->gameObject()->SetActive(!h->gameObject()->activeSelf());
                break;
            case 2:
                app.scenes().LoadScene(rng.Range(0, 2) ? "A" : "B");
                // The hosts went with the old scene, so their handles are of no more use.
                hosts.clear();
                break;
            default:
                break;
        }
        // Drops the handles whose host is gone. Inactive hosts stay and can be given new tasks
        // that will not run.
        std::erase_if(hosts, [](auto& h) { return !h; });
        app.Step();
    }
    // Longer than the longest chain of 0.3 s plus two frames, so every task that can still run
    // gets to its end.
    app.Advance(2.0);
    // The last scene change recycles the tasks stranded on inactive hosts, which no amount of
    // waiting would finish.
    app.scenes().LoadScene("A");
    EXPECT_GT(finished, 0);
    EXPECT_LE(finished, started);
    // Everything left either finished, was cancelled or was recycled with its host.
    EXPECT_EQ(CoroutineTaskManager::instance().liveCount(), 0u);
}

}  // namespace
