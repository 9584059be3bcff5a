#include "_Base/tasks/RunableTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"
#include "support/TestKit.h"

using namespace BaseFramework;

namespace {

// A hung worker fails the test instead of hanging it.
bool StepUntil(engine::App& app, const std::function<bool()>& done) {
    return testkit::StepUntil(app, done, 20, std::chrono::milliseconds(1));
}

TEST(RunableTask, WorkRunsOnAWorkerAndFinishesOnTheMainThread) {
    engine::App app;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> workOnWorker{false};
    std::thread::id finishThread;
    auto task = TaskHelper::Create<RunableTask>();
    task->Delay(0.01f)
        .Do([&] { workOnWorker = std::this_thread::get_id() != mainId; })
        .OnFinish([&] { finishThread = std::this_thread::get_id(); });
    std::weak_ptr<RunableTask> weak = task;
    task->Execute();
    task.reset();  // the caller lets go: the running task keeps itself alive
    ASSERT_TRUE(StepUntil(app, [&] { return finishThread != std::thread::id(); }));
    EXPECT_TRUE(workOnWorker);
    EXPECT_EQ(finishThread, mainId);
    auto back = weak.lock();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isRecycled());
    EXPECT_EQ(back->status(), TaskStatus::Done);
}

TEST(RunableTask, CancelBeforeTheWorkStopsTheWorker) {
    engine::App app;
    std::atomic<bool> worked{false};
    bool cancelled = false, finished = false;
    auto task = TaskHelper::Create<RunableTask>();
    task->Delay(30.0f)
        .Do([&] { worked = true; })
        .OnCancel([&] { cancelled = true; })
        .OnFinish([&] { finished = true; })
        .Execute();
    task->Cancel();  // returns at once although the delay is long
    app.Frames(3);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(worked);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(task->isRecycled());
}

TEST(RunableTask, ApplicationShutdownWithAWorkerWaitingIsClean) {
    std::atomic<bool> worked{false};  // outlives the application and so its worker
    bool finished = false;
    auto app = std::make_unique<engine::App>();
    TaskHelper::Create<RunableTask>()
        ->Delay(30.0f)
        .Do([&] { worked = true; })
        .OnFinish([&] { finished = true; })
        .Execute();
    app.reset();  // joins the waiting worker without running its work
    EXPECT_FALSE(worked);
    EXPECT_FALSE(finished);
}

}  // namespace
