/*
 * Checks tweens by driving an App's clock by hand and comparing values and callback counts with
 * what the elapsed time should give. Step runs one frame of a chosen length, while Advance covers
 * a longer stretch, so a test can stop midway or run past the end. Most cases use linear easing,
 * which makes the expected value plain arithmetic. Callbacks and setters capture test locals by
 * reference, so those must live as long as the tween may run.
 */
#include <gtest/gtest.h>

#include "engine/core/App.h"

using namespace engine;

namespace {

// Members are built in order, so the App exists before the object is created.
struct TweenTest : ::testing::Test {
    App app{AppConfig{.echoConsole = false}};
    GameObject* go = GameObject::Create("t");
};

TEST_F(TweenTest, ReachesItsEndValueAndCompletesOnce) {
    int completes = 0;
    DoScale(go, {2, 2, 2}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    app.Step(0.25);
    // A quarter of the way from scale 1 to 2 is 1.25.
    EXPECT_NEAR(go->transform().localScale().x, 1.25f, 1e-5);
    app.Advance(2);
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 2.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(app.tweens().activeCount(), 0u);
}

/// A component that starts a tween from its Update, i.e. inside a frame.
class Starter : public Component {
  public:
    float value = 0;

  protected:
    void Update() override {
        // Update runs again in later frames; without this guard each would start another tween.
        if (started_) return;
        started_ = true;
        DoFloat(
            this, [this] { return value; }, [this](float v) { value = v; }, 1, 1)
            .SetEase(Ease::Linear);
    }

  private:
    bool started_ = false;
};

TEST_F(TweenTest, ATweenMadeInsideAFrameStartsMovingOnTheNext) {
    auto* s = go->AddComponent<Starter>();
    app.Step(0.25);  // Start, Update makes the tween; this frame does not move it
    EXPECT_FLOAT_EQ(s->value, 0);
    app.Step(0.25);
    EXPECT_FLOAT_EQ(s->value, 0.25f);
}

TEST_F(TweenTest, DelayPostponesTheStartValue) {
    go->transform().SetLocalPosition({0, 0});
    // The start value is read when the delay ends, not when the tween is made. The steps add up to
    // 1.1 s, less 0.5 s of delay leaves 0.6 s of movement, so x goes from 50 to 50 + 50 * 0.6 =
    // 80. Had the start been read at creation, x would be 60.
    auto t = DoLocalMove(go, {100, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    app.Step(0.1);
    go->transform().SetLocalPosition({50, 0});  // moved before the tween starts
    app.Step(0.5);
    app.Step(0.5);
    EXPECT_NEAR(go->transform().localPosition().x, 50 + 50 * 0.6f, 1e-3);
}

TEST_F(TweenTest, YoyoLoopsEndWhereTheLoopCountSays) {
    struct Case {
        int loops;
        float end;
    };
    // Each loop reverses the one before: two loops go 0, 10, 0 and three end at 10 again. The
    // extra second in Advance lets the tween finish before `v` and `steps`, which it refers to, go
    // out of scope.
    for (Case c : {Case{2, 0}, Case{3, 10}, Case{1, 10}}) {
        float v = 0;
        int steps = 0;
        DoFloat(
            nullptr, [&] { return v; }, [&](float x) { v = x; }, 10, 1)
            .SetLoops(c.loops, LoopType::Yoyo)
            .SetEase(Ease::Linear)
            .OnStepComplete([&] { ++steps; });
        app.Advance(c.loops + 1.0);
        EXPECT_FLOAT_EQ(v, c.end) << c.loops;
        EXPECT_EQ(steps, c.loops);
    }
}

// A loop count of -1 repeats without end. Three quarters into the second loop a restart gives 7.5,
// where a yoyo on its way back would give 2.5.
TEST_F(TweenTest, RestartLoopsJumpBackToTheStart) {
    float v = 0;
    DoFloat(
        nullptr, [&] { return v; }, [&](float x) { v = x; }, 10, 1)
        .SetLoops(-1, LoopType::Restart)
        .SetEase(Ease::Linear);
    app.Step(0.5);
    app.Advance(1.25);  // 1.75 s in: three quarters into the second loop
    EXPECT_NEAR(v, 7.5f, 1e-3);
}

// Two decorations at one rate move in the same frames, 20 times a second of a 120 fps loop, keep
// their own time (the value is where an uncapped tween would be at that step), and the loop
// is told how long it may sleep; anything uncapped keeps it awake.
TEST_F(TweenTest, CappedLoopsStepTogetherAtTheirRateAndLetTheLoopSleepBetween) {
    float a = 0, b = 0;
    auto loop = [](float& v) {
        DoFloat(
            nullptr, [&v] { return v; }, [&v](float x) { v = x; }, 10, 1)
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::Linear)
            .SetMaxRate(kDecorationRate);
    };
    loop(a);
    loop(b);
    int steps = 0;
    // 120 frames make one second, so both yoyos stay on their first rising leg, where the value is
    // simply 10 times the time.
    for (int i = 0; i < 120; ++i) {
        const float before = a;
        app.Step(1.0 / 120);
        EXPECT_EQ(a, b) << i;
        if (a != before) {
            ++steps;
        } else {
            // A frame in which nothing moved must report some time to sleep, and never more than
            // one interval of the capped rate.
            EXPECT_GT(app.IdleFor(), 0) << i;
        }
        EXPECT_LE(app.IdleFor(), 1.0 / kDecorationRate + 1e-9) << i;
    }
    EXPECT_NEAR(steps, kDecorationRate, 1);
    // The value may lag the clock by up to one capped step, hence the tolerance.
    EXPECT_NEAR(a, 10.0f * static_cast<float>(app.clock().time()), 10.0f / kDecorationRate);

    DoScale(go, {2, 2, 2}, 1.0f);
    EXPECT_EQ(app.IdleFor(), 0);
}

// One loop of 0.7 s is 42 frames of 1/60 s. Losing a single frame at each wrap would make it 43
// and give only 976 loops, so the exact count shows that no time is dropped or gained.
TEST_F(TweenTest, SequenceCallbacksDoNotDriftOverAThousandLoops) {
    int fired = 0;
    auto seq = NewSequence();
    seq->AppendInterval(0.7f).AppendCallback([&] { ++fired; });
    RefOf(seq).SetLoops(-1);
    app.Step();  // creation frame
    // 700 s at 1/60 s: exactly 1000 loops of 0.7 s.
    for (int i = 0; i < 42000; ++i) app.Step(1.0 / 60.0);
    EXPECT_EQ(fired, 1000);
}

TEST_F(TweenTest, SequenceRunsItsPartsInTimeOrder) {
    std::vector<std::string> order;
    float x = 0;
    auto seq = NewSequence();
    // Append places parts end to end: the move takes 0 to 0.5 s, the interval runs to 1 s and the
    // callback follows there. InsertCallback uses an absolute time, so "early" fires at 0.25 s
    // although it is added last.
    seq->Append(DoFloat(
                    nullptr, [&] { return x; }, [&](float v) { x = v; }, 1, 0.5f)
                    .OnComplete([&] { order.push_back("move"); }))
        .AppendInterval(0.5f)
        .AppendCallback([&] { order.push_back("callback"); })
        .InsertCallback(0.25f, [&] { order.push_back("early"); });
    RefOf(seq).OnComplete([&] { order.push_back("done"); });
    app.Advance(0.3);
    EXPECT_EQ(order, (std::vector<std::string>{"early"}));
    app.Advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "move", "callback", "done"}));
    EXPECT_FLOAT_EQ(x, 1);
}

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweens) {
    auto* other = GameObject::Create("o");
    int killed = 0;
    DoScale(go, {3, 3, 3}, 1).OnKill([&] { ++killed; });
    DoRotate(go, 90, 1);
    DoScale(other, {3, 3, 3}, 1).SetEase(Ease::Linear);
    app.Step();
    // Both tweens of `go` are counted, but only the scale one has an OnKill, so `killed` is 1.
    EXPECT_EQ(KillTweensOf(go), 2);
    EXPECT_EQ(killed, 1);
    Vec3 frozen = go->transform().localScale();
    app.Advance(2);
    EXPECT_EQ(go->transform().localScale(), frozen);
    EXPECT_FLOAT_EQ(other->transform().localScale().x, 3);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    int completes = 0;
    auto t = DoRotate(go, 45, 1).OnComplete([&] { ++completes; });
    app.Step();
    // Passing true applies the end value and fires OnComplete before the tween goes inactive.
    t.Kill(true);
    EXPECT_FLOAT_EQ(go->transform().localRotation(), 45);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, TargetDestroyedMidFlightEndsQuietly) {
    int completes = 0, updates = 0;
    auto t =
        DoScale(go, {2, 2, 2}, 1).OnComplete([&] { ++completes; }).OnUpdate([&] { ++updates; });
    app.Step(0.1);
    app.Step(0.1);
    GameObject::Destroy(go);
    app.Step(0.1);
    // Taken one frame after the destroy, so the test only demands that no update comes later than
    // that frame.
    int before = updates;
    app.Advance(2);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(updates, before);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ShakeRotationReturnsToTheStart) {
    go->transform().SetLocalRotation(10);
    float maxDev = 0;
    // The shake ends where it began, so the end value alone would not show that it moved; the
    // largest deviation is gathered on every update.
    DoShakeRotation(go, 1, 20, 10, 90).OnUpdate([&] {
        maxDev = std::max(maxDev, std::fabs(go->transform().localRotation() - 10));
    });
    app.Advance(1.5);
    EXPECT_FLOAT_EQ(go->transform().localRotation(), 10);
    EXPECT_GT(maxDev, 1);
    EXPECT_LE(maxDev, 20.001f);
}

// The end points must hold even for eases that leave the range 0 to 1 in between, so code using an
// eased value cannot assume it stays within that range.
TEST_F(TweenTest, EasesStartAtZeroAndEndAtOne) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutBack,
                   Ease::InOutBack, Ease::OutBounce, Ease::InOutSine}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5);
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

}  // namespace
