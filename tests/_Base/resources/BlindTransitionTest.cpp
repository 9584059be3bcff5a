/*
 * Checks the layout, timing and lifetime of a transition that covers the screen with a row of
 * turning cells. Tests take the shared instance, call Enter or Exit and move simulated time on
 * with app.Advance, then read the turn of single cells: 90 is open and 0 is closed. The cells
 * start one after another, so comparing two of them shows the direction of the sweep, and the
 * callbacks show when a whole run has ended.
 */
#include "_Base/resources/BlindTransition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/App.h"

using BaseFramework::BlindTransition;
using BaseFramework::TransitionBase;

namespace {

class BlindTransitionTest : public ::testing::Test {
  protected:
    engine::App app;
};

TEST_F(BlindTransitionTest, BuildsDiagonalBlindsAcrossTheCanvasAndWaitsInactive) {
    BlindTransition* t = BlindTransition::Instance();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->gameObject()->name(), "BlindTransition");
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_EQ(BlindTransition::Instance(), t);
    // 720 x 1280 canvas: diagonal 1468.6, so 13 cells of 120.
    ASSERT_EQ(t->cellList.size(), 13u);
    EXPECT_FLOAT_EQ(t->container->transform().localRotation(), 30.0f);
    auto* first = engine::ui::RectTransform::Of(t->cellList.front()->gameObject());
    auto* last = engine::ui::RectTransform::Of(t->cellList.back()->gameObject());
    EXPECT_EQ(t->cellList[5]->gameObject()->name(), "Cell5");
    // Cell centres lie at 60 + 120 * i - 780, where 780 is half of 13 * 120. The first is at -720
    // and the last at 720, so the row is centred.
    EXPECT_FLOAT_EQ(first->anchoredPosition().x, 60 - 780);
    EXPECT_FLOAT_EQ(last->anchoredPosition().x, 12.5f * 120 - 780);
    // Each cell is as tall as the canvas diagonal, so the rotated row still reaches the corners.
    EXPECT_NEAR(first->sizeDelta().y, std::sqrt(720.0f * 720 + 1280.0f * 1280), 1e-2);
    EXPECT_EQ(t->cellList[0]->color(), engine::Color::Black());
}

TEST_F(BlindTransitionTest, EnterClosesCellByCellThenExitOpensAndHides) {
    BlindTransition* t = BlindTransition::Instance();
    int entered = 0, exited = 0;
    // Adds 1 only if the callback is handed this very transition.
    t->onEnterCallback.push_back([&](TransitionBase* who) { entered += who == t; });
    t->onExitCallback.push_back([&](TransitionBase* who) { exited += who == t; });

    t->Enter();
    EXPECT_TRUE(t->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(t->CellTurn(0), 90);
    EXPECT_FLOAT_EQ(t->CellTurn(12), 90);
    app.Advance(0.2);
    // The first cells are on their way, the last (due at 0.24 s) has not started.
    EXPECT_LT(t->CellTurn(0), 90);
    // Cells start 0.02 s apart, so cell 10 is only due at 0.2 s and lags behind cell 0.
    EXPECT_LT(t->CellTurn(0), t->CellTurn(10));
    EXPECT_FLOAT_EQ(t->CellTurn(12), 90);
    EXPECT_EQ(entered, 0);
    app.Advance(0.6);  // 0.5 s + 12 x 0.02 s = 0.74 s in all
    EXPECT_EQ(entered, 1);
    for (size_t i = 0; i < t->cellList.size(); ++i) EXPECT_NEAR(t->CellTurn(i), 0, 1e-3);
    EXPECT_NEAR(t->cellList[3]->transform().localScale().x, 1, 1e-3);

    t->Exit();
    app.Advance(0.2);
    // From the last cell to the first.
    EXPECT_GT(t->CellTurn(12), t->CellTurn(2));
    // In the exit run cell 0 comes last, due at 0.24 s, so it is still closed at 0.2 s.
    EXPECT_FLOAT_EQ(t->CellTurn(0), 0);
    app.Advance(0.6);
    EXPECT_EQ(exited, 1);
    EXPECT_NEAR(t->CellTurn(0), 90, 1e-3);
    // The object is switched off only once the whole exit has run.
    EXPECT_FALSE(t->gameObject()->activeSelf());
}

TEST_F(BlindTransitionTest, EnteringAgainRestartsAndDestroyingEndsQuietly) {
    BlindTransition* t = BlindTransition::Instance();
    int entered = 0;
    t->onEnterCallback.push_back([&](TransitionBase*) { ++entered; });
    t->Enter();
    app.Advance(0.4);
    t->Enter();  // the first run is stopped: one completion only
    // Longer than the 0.74 s of a full run, so the first run would also have reported by now had
    // it not been stopped.
    app.Advance(1.0);
    EXPECT_EQ(entered, 1);

    t->Enter();
    // Destroying the object in the middle of a run must not fire the enter callback, so the count
    // stays at 1.
    engine::GameObject::Destroy(t->gameObject());
    app.Advance(1.0);
    EXPECT_EQ(entered, 1);
    EXPECT_NE(BlindTransition::Instance(), nullptr);  // a fresh one on demand
}

}  // namespace
