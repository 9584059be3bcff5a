/*
 * Exercises the static timer table by starting keyed timers and moving time forward by hand. The
 * fixture's Pass adds to its own clock and then calls TimerManager::OnUpdate directly, so the
 * tests never wait in real time. Callbacks either count their firings or write a name and the
 * clock's reading to a shared log, which the tests compare whole to check order and moment
 * together.
 */
#include "_Base/timers/TimerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"

using BaseFramework::TimerManager;

namespace {

class TimerManagerTest : public ::testing::Test {
  protected:
    engine::App app;
    std::vector<std::string> log;
    float now = 0;

    // The clock moves before the update, so a callback run by a pass is stamped with the time at
    // the end of that pass.
    void Pass(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            now += dt;
            TimerManager::OnUpdate(dt);
        }
    }
    // Three characters hold one digit, the point and one decimal: 3.000000 becomes 3.0. Marks
    // therefore need times below 10.
    TimerManager::Action Mark(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(now).substr(0, 3)); };
    }
};

TEST_F(TimerManagerTest, DelayThenPeriodicFiringsThenCompletion) {
    TimerManager::Start("t", Mark("fire"), 2, 1, 3, Mark("done"));
    Pass(0.5f, 10);  // up to 5.0 s
    EXPECT_EQ(log, (std::vector<std::string>{"fire@3.0", "fire@4.0", "fire@5.0", "done@5.0"}));
    EXPECT_NE(TimerManager::Find("t"), nullptr);  // stopped, still in the table
    Pass(0.5f);
    EXPECT_EQ(TimerManager::Find("t"), nullptr);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TimerManagerTest, CountsOfZeroOrLessFireOnceAndForeverKeepsGoing) {
    int once = 0, forever = 0;
    TimerManager::Start(
        "once", [&] { ++once; }, 0, 0, 0);
    TimerManager::Start(
        "ever", [&] { ++forever; }, 0, 1, TimerManager::kForever);
    // The first of the 50 passes uses up the empty delay, which leaves 49 for firings one period
    // apart.
    Pass(1.0f, 50);
    EXPECT_EQ(once, 1);
    // Without a delay the first pass only starts the period: firings from the second pass on.
    EXPECT_EQ(forever, 49);
}

TEST_F(TimerManagerTest, OneLongPassFiresOnce) {
    int fired = 0;
    TimerManager::Start(
        "t", [&] { ++fired; }, 0, 1, 5);
    Pass(0.1f);
    // Ten periods fit into this pass, yet only one firing may come of it.
    Pass(10.0f);
    EXPECT_EQ(fired, 1);
    Pass(0.1f);  // the overshoot carries over: the next pass fires again
    EXPECT_EQ(fired, 2);
}

TEST_F(TimerManagerTest, StartReplacesQuietlyStartMulitCompletesFirst) {
    TimerManager::Start("t", Mark("a"), 0, 1, 1, Mark("a-done"));
    TimerManager::Start("t", Mark("b"), 0, 1, 1, Mark("b-done"));
    EXPECT_TRUE(log.empty());
    TimerManager::StartMulit("t", Mark("c"), 0, 1, 1, Mark("c-done"));
    // The completion of b runs inside the StartMulit call, before time moves, hence the stamp 0.0.
    // The completion of a never appears, because Start dropped it.
    EXPECT_EQ(log, std::vector<std::string>{"b-done@0.0"});
    Pass(1.0f, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b-done@0.0", "c@2.0", "c-done@2.0"}));
}

TEST_F(TimerManagerTest, PauseFreezesDelayAndPeriod) {
    TimerManager::Start("t", Mark("fire"), 1, 1, 1);
    Pass(0.5f);
    TimerManager::PauseOrResume("t", true);
    Pass(0.5f, 10);
    EXPECT_TRUE(log.empty());
    TimerManager::PauseOrResume("t", false);
    Pass(0.5f, 3);  // 0.5 of delay and 1 of period were left
    // Half a second before the pause and five during it make 5.5; the delay ends at 6.0 and the
    // period at 7.0.
    EXPECT_EQ(log, std::vector<std::string>{"fire@7.0"});
}

TEST_F(TimerManagerTest, StopInsideOwnActionEndsWithoutCompletion) {
    int fired = 0, done = 0;
    TimerManager::Start(
        "t",
        [&] {
            ++fired;
            TimerManager::Stop("t");
        },
        0, 1, 5, [&] { ++done; });
    Pass(1.0f, 5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(TimerManager::Count(), 0u);
}

TEST_F(TimerManagerTest, RestartInsideOwnActionKeepsTheNewTimer) {
    int restarted = 0;
    TimerManager::Start(
        "t",
        [&] {
            TimerManager::Start(
                "t", [&] { ++restarted; }, 0, 1, 1);
        },
        0, 1, 1);
    // Both timers share the key t, so ending the old one by key after its action returns would
    // take the new one with it.
    Pass(1.0f, 2);  // the old timer completes; the new one under the key must survive
    Pass(1.0f, 2);
    EXPECT_EQ(restarted, 1);
}

TEST_F(TimerManagerTest, QueuedTimerStartsWhenTheRunningOneStops) {
    TimerManager::StartQuene("q", Mark("first"), 0, 1, 1);
    TimerManager::StartQuene("q", Mark("second"), 0, 1, 1);
    EXPECT_EQ(TimerManager::QueuedCount(), 1u);
    Pass(1.0f, 2);  // first fires and completes; its stop promotes the queued one
    EXPECT_EQ(TimerManager::QueuedCount(), 0u);
    Pass(1.0f, 2);
    // The second timer's period starts only with the pass after its promotion: 3.0 starts it and
    // 4.0 fires it.
    EXPECT_EQ(log, (std::vector<std::string>{"first@2.0", "second@4.0"}));
}

TEST_F(TimerManagerTest, StopAllAndUnknownKeys) {
    int fired = 0;
    TimerManager::Start(
        "a", [&] { ++fired; }, 0, 1, 3);
    TimerManager::Start(
        "b", [&] { ++fired; }, 0, 1, 3);
    TimerManager::Stop("missing");
    TimerManager::PauseOrResume("missing", true);
    TimerManager::StopAll();
    Pass(1.0f, 3);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(TimerManager::Count(), 0u);
}

}  // namespace
