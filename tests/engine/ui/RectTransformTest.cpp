/*
 * Pins down the arithmetic that turns anchors, pivot, size delta and anchored position into a
 * world rectangle, and the way back from a screen point to local coordinates. The fixture supplies
 * an App and a root canvas of 720 by 1280 units, with the origin at the lower left and y pointing
 * up. Tests change one input and compare the resulting rectangle with numbers worked out by hand.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "support/UiFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class RectTransformTest : public ::testing::Test {
  protected:
    App app{uitest::QuietConfig()};
    // Members are initialised in the order they are declared, so the App already exists when the
    // canvas is made.
    Canvas* canvas = uitest::MakeCanvas();
    GameObject* root() { return canvas->gameObject(); }
};

TEST_F(RectTransformTest, RootCanvasSpansTheDesignCanvas) {
    EXPECT_EQ(RectTransform::Of(root())->WorldRect(), (Rect{0, 0, 720, 1280}));
}

TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceTheRectangle) {
    auto* o = GameObject::Create("W", &root()->transform());
    auto* rt = o->AddComponent<RectTransform>();
    // Top-right corner anchor, pivot at the rectangle's top-right: 10 units in from the corner.
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({100, 50});
    rt->SetAnchoredPosition({-10, -10});
    // The anchor is the corner (720, 1280) and the offset puts the pivot at (710, 1270). Taking
    // off the size of 100 by 50 gives the lower-left corner (610, 1220).
    EXPECT_EQ(rt->WorldRect(), (Rect{610, 1220, 100, 50}));
    // Stretched horizontally with 20 units of margin on each side.
    rt->SetAnchors({0, 1}, {1, 1});
    // With stretched anchors the size delta is added to the anchor span: 720 - 40 = 680 wide. The
    // pivot sits at x = 360, so the left edge is 360 - 340 = 20.
    rt->SetSizeDelta({-40, 50});
    rt->SetPivot({0.5f, 1});
    rt->SetAnchoredPosition({0, 0});
    EXPECT_EQ(rt->WorldRect(), (Rect{20, 1230, 680, 50}));
}

TEST_F(RectTransformTest, ChildrenKeepAnchoredPositionsWhenTheParentResizes) {
    auto* panel = uitest::MakeRect(root(), "Panel", {200, 200}, {200, 100});
    auto* prt = RectTransform::Of(panel);
    auto* fill = GameObject::Create("Fill", &panel->transform())->AddComponent<RectTransform>();
    fill->Stretch();
    auto* badge = GameObject::Create("Badge", &panel->transform())->AddComponent<RectTransform>();
    badge->SetAnchors({1, 1}, {1, 1});
    badge->SetSizeDelta({20, 20});
    badge->SetAnchoredPosition({0, 0});
    // The panel is centred on (200, 200), so at 400 by 100 it covers x from 0 to 400 and y from
    // 150 to 250.
    prt->SetSizeDelta({400, 100});
    EXPECT_EQ(fill->WorldRect(), prt->WorldRect());
    EXPECT_EQ(badge->WorldRect().center(), (Vec2{400, 250}));  // still on the top-right corner
    EXPECT_EQ(badge->anchoredPosition(), (Vec2{0, 0}));
}

TEST_F(RectTransformTest, TransformAndRectangleMoveTogether) {
    auto* o = uitest::MakeRect(root(), "W", {100, 100}, {50, 50});
    auto* rt = RectTransform::Of(o);
    o->transform().SetPosition({300, 400, 0});
    EXPECT_EQ(rt->WorldRect().center(), (Vec2{300, 400}));
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{300, 400}));
}

TEST_F(RectTransformTest, ScreenPointsMapIntoRotatedAndScaledPlanes) {
    auto* o = uitest::MakeRect(root(), "W", {360, 640}, {200, 100});
    auto* rt = RectTransform::Of(o);
    o->transform().SetLocalRotation(90);
    o->transform().SetLocalScale({2, 2, 1});
    // The point lies 40 units above the centre. Undoing the quarter turn moves that offset onto
    // the local x axis, and undoing the scale of 2 halves it to 20.
    auto local = rt->ScreenPointToLocalPoint({360, 640 + 40});
    ASSERT_TRUE(local);
    EXPECT_NEAR(local->x, 20, 1e-3);
    EXPECT_NEAR(local->y, 0, 1e-3);
    // The half extents are now 100 across and 200 up, so an offset of 190 is inside vertically but
    // outside horizontally.
    EXPECT_TRUE(rt->ContainsScreenPoint({360, 640 + 190}));  // long side now vertical, doubled
    EXPECT_FALSE(rt->ContainsScreenPoint({360 + 190, 640}));
    // A scale of zero cannot be inverted, so there is no local point to return and nothing is hit.
    o->transform().SetLocalScale({0, 0, 1});
    EXPECT_FALSE(rt->ScreenPointToLocalPoint({360, 640}));
    EXPECT_FALSE(rt->ContainsScreenPoint({360, 640}));
}

TEST_F(RectTransformTest, PivotChangeKeepsTheRectangleInPlace) {
    auto* o = uitest::MakeRect(root(), "W", {100, 100}, {60, 40});
    auto* rt = RectTransform::Of(o);
    Rect before = rt->WorldRect();
    rt->SetPivot({0, 0});
    EXPECT_EQ(rt->WorldRect(), before);
    // Centred on (100, 100) with a size of 60 by 40, the rectangle has its lower-left corner at
    // (70, 80), which is where the new pivot lies.
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{70, 80}));
}

}  // namespace
