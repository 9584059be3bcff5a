/*
 * Checks colour, vector, path and layout helpers against values worked out by hand; the graphic
 * and layout cases also need an App and a canvas. Angles are in degrees and grow counterclockwise
 * from the x axis. Random points are judged by their range and by how many of 400 fall in a known
 * share of the area, and layout changes by comparing world corners before and after.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "_Base/extensions/GraphicExtension.h"
#include "_Base/extensions/LayoutUtil.h"
#include "_Base/extensions/LineUtil.h"
#include "_Base/extensions/VectorExtension.h"
#include "support/TestKit.h"
#include "support/UiFixture.h"

using namespace BaseFramework;
using engine::Color;
using engine::Vec2;
using engine::Vec3;
using engine::ui::RectTransform;

namespace {

void ExpectNear(Vec2 a, Vec2 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}
void ExpectNear(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

TEST(ColorExtension, HexTextsAndFallbacks) {
    // Six digits give alpha 1, eight take it from the last pair: 80 hex is 128, so 128 / 255. The
    // hash is optional and letter case does not matter.
    struct Case {
        const char* text;
        Color want;
    } cases[] = {
        {"#FF0000", {1, 0, 0, 1}},
        {"00ff0080", {0, 1, 0, 128 / 255.0f}},
        {"#1a2B3c", {0x1a / 255.0f, 0x2b / 255.0f, 0x3c / 255.0f, 1}},
        {"#FFF", Color::Black()},     // short forms are not taken
        {"#GG0000", Color::Black()},  // not hex
        {"", Color::Black()},         // nothing
        {"#FF0000FF00", Color::Black()},
    };
    testkit::LogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(ColorExtension::ToColor(c.text, Color::Black()), c.want) << c.text;
    // The four rejected texts, the empty one included, log once each and yield the fallback
    // colour.
    EXPECT_EQ(log.Count("is not #RRGGBB(AA)"), 4);

    const Color c{0.5f, 0.25f, 1, 0.8f};
    EXPECT_EQ(ColorExtension::NewA(ColorExtension::NewR(c, 1), 0), Color(1, 0.25f, 1, 0));
    EXPECT_FLOAT_EQ(ColorExtension::Fade(c, 0.5f).a, 0.4f);
    EXPECT_EQ(ColorExtension::Fade(c, 0.5f).r, c.r);
    // A product channel by channel: 0.5 * 0.5, 0.25 * 1, 1 * 0 and 0.8 * 0.5.
    EXPECT_EQ(ColorExtension::Tint(c, {0.5f, 1, 0, 0.5f}), Color(0.25f, 0.25f, 0, 0.4f));
}

TEST(GraphicExtension, ChannelSettersKeepTheOtherChannels) {
    engine::App app{uitest::QuietConfig()};
    auto* canvas = uitest::MakeCanvas();
    auto* image = uitest::MakeImage(canvas->gameObject(), "Img", {50, 50}, {10, 10});
    image->SetColor({0.1f, 0.2f, 0.3f, 0.4f});
    engine::ui::Image* out =
        GraphicExtension::ColorBlue(GraphicExtension::ColorAlpha(image, 1.0f), 0.9f);
    EXPECT_EQ(out, image);
    EXPECT_EQ(image->color(), Color(0.1f, 0.2f, 0.9f, 1.0f));
    ImageExtension::FillAmount(image, 0.25f);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    engine::ui::Image* none = nullptr;
    EXPECT_EQ(GraphicExtension::ColorRed(none, 1), nullptr);
    EXPECT_EQ(ImageExtension::FillAmount(nullptr, 1), nullptr);
}

TEST(VectorExtension, AnglesRotationsAndClamps) {
    using V2 = Vector2Extension;
    // The sign follows the turn from the first vector to the second, and a zero vector gives 0
    // rather than a NaN.
    struct AngleCase {
        Vec2 from, to;
        float signedAngle;
    } angles[] = {
        {{1, 0}, {0, 1}, 90}, {{0, 1}, {1, 0}, -90}, {{1, 0}, {-1, 0}, 180},
        {{1, 1}, {2, 2}, 0},  {{0, 0}, {1, 0}, 0},   {{1, 0}, {1, -1}, -45},
    };
    for (const auto& c : angles) {
        EXPECT_NEAR(V2::SignedAngle(c.from, c.to), c.signedAngle, 1e-4);
        EXPECT_NEAR(V2::Angle(c.from, c.to), std::fabs(c.signedAngle), 1e-4);
    }
    EXPECT_NEAR(V2::Angle(Vec2{-1, 0}), 180, 1e-4);
    ExpectNear(V2::RotateBy({1, 0}, 90), {0, 1});
    // Around {1, 1} the offset is {1, 0}; half a turn makes it {-1, 0}, which lands on {0, 1}.
    ExpectNear(V2::RotateBy({2, 1}, 180, {1, 1}), {0, 1});
    ExpectNear(Vector3Extension::RotateBy({1, 0, 5}, -90), {0, -1, 5});
    EXPECT_NEAR(Vector3Extension::Angle({1, 0, 0}, {0, 0, 3}), 90, 1e-4);
    EXPECT_EQ(Vector3Extension::Angle({0, 0, 0}, {0, 0, 3}), 0);

    // Bounds given either way round.
    EXPECT_EQ(V2::Clamp({5, -5}, {0, 0}, {2, 2}), Vec2(2, 0));
    EXPECT_EQ(V2::Clamp({5, -5}, {2, 2}, {0, 0}), Vec2(2, 0));
    ExpectNear(V2::ClampLength({3, 4}, 1), {0.6f, 0.8f});
    EXPECT_EQ(V2::ClampLength({3, 4}, 10), Vec2(3, 4));
    EXPECT_EQ(Vector3Extension::Clamp({-1, 9, 3}, {0, 0, 0}, {1, 1, 1}), Vec3(0, 1, 1));

    EXPECT_TRUE(Vector3Extension::IsUniformScale({2, 2, 2}));
    EXPECT_FALSE(Vector3Extension::IsUniformScale({2, 2, 2.001f}));
    EXPECT_TRUE(V2::IsUniformScale({0.1f + 0.2f, 0.3f}));
    EXPECT_EQ(Vector3Extension::NewXZ({1, 2, 3}, 7, 9), Vec3(7, 2, 9));
    EXPECT_EQ(V2::ToVector3({1, 2}, 4), Vec3(1, 2, 4));
    EXPECT_EQ(Vector3Extension::ToVector2XZ({1, 2, 3}), Vec2(1, 3));
}

TEST(VectorExtension, PointsOnArcsSectorsAndSpheres) {
    auto arc = Vector2Extension::PointsOnArc({10, 10}, 5, 0, 180, 3);
    ASSERT_EQ(arc.size(), 3u);
    ExpectNear(arc[0], {15, 10});
    ExpectNear(arc[1], {10, 15});
    ExpectNear(arc[2], {5, 10});
    EXPECT_EQ(Vector2Extension::PointsOnArc({0, 0}, 1, 0, 90, 0).size(), 0u);
    // A single point goes to the middle of the arc, 90 degrees here, not to its start.
    ExpectNear(Vector2Extension::PointsOnArc({0, 0}, 2, 0, 180, 1).at(0), {0, 2});
    ExpectNear(Vector3Extension::PointOnSphere({1, 1, 1}, 2, 0, 90), {1, 1, 3});
    ExpectNear(Vector3Extension::PointOnArc({0, 0, 4}, 1, 90), {0, 1, 4});

    // A fixed seed keeps the counts below the same from run to run.
    engine::Random random(7);
    int inner = 0;
    for (int i = 0; i < 400; ++i) {
        // Direction 90 with a full width of 60 allows 60 to 120 degrees.
        Vec2 p = Vector2Extension::RandomInSector({100, 100}, 10, 90, 60, random);
        Vec2 d = p - Vec2{100, 100};
        ASSERT_LE(d.Length(), 10.0f + 1e-4f);
        float angle = Vector2Extension::Angle(d);
        ASSERT_GE(angle, 60 - 1e-3);
        ASSERT_LE(angle, 120 + 1e-3);
        // 10 / sqrt(2) is about 7.07, and that radius holds half the area, so about 200 of 400 are
        // expected. Picking the radius uniformly would put about 283 inside and break the upper
        // limit.
        inner += d.Length() < 10 / std::sqrt(2.0f) ? 1 : 0;
    }
    // Uniform over the area: half the points inside the radius that halves the area.
    EXPECT_GT(inner, 160);
    EXPECT_LT(inner, 240);

    int upper = 0;
    for (int i = 0; i < 400; ++i) {
        Vec3 p = Vector3Extension::RandomOnSphere({0, 0, 0}, 3, random);
        ASSERT_NEAR(p.Length(), 3, 1e-3);
        // The area of a cap grows with its height: from 1.5 to 3 is 1.5 of the 6 in diameter, a
        // quarter, so about 100 of 400.
        upper += p.z > 1.5f ? 1 : 0;  // a cap of a quarter of the surface
    }
    EXPECT_GT(upper, 60);
    EXPECT_LT(upper, 140);
}

TEST(LineUtil, SmoothPathPassesThroughItsPoints) {
    const std::vector<Vec3> path{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}};
    auto control = LineUtil::PathControlPointGenerator(path);
    ASSERT_EQ(control.size(), 6u);
    // An extra control is mirrored outwards at each end: 0 - (10 - 0) = -10 in front, 20 + (20 -
    // 10) = 30 behind.
    EXPECT_EQ(control.front(), Vec3(-10, 0, 0));
    EXPECT_EQ(control.back(), Vec3(30, 10, 0));

    auto smooth = LineUtil::GetSmoothPoints(path, 4);
    // Three segments of 4 steps plus the closing point make 13, so path[i] is found at index i * 4
    // and smooth[5] lies a quarter of the way along the second segment.
    ASSERT_EQ(smooth.size(), 13u);
    for (size_t i = 0; i < path.size(); ++i) ExpectNear(smooth[i * 4], path[i], "path point");
    // Between the points it is the spline, not the straight segment (which keeps x at 10).
    ExpectNear(smooth[5], {10.46875f, 2.03125f, 0});
    ExpectNear(LineUtil::Interp(control, 0.5f), {10, 5, 0});

    // A closed loop wraps its end controls around.
    const std::vector<Vec3> loop{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    // First and last point coincide, so the front control is the point before the last and the
    // back one the point after the first.
    auto wrapped = LineUtil::PathControlPointGenerator(loop);
    EXPECT_EQ(wrapped.front(), Vec3(10, 10, 0));
    EXPECT_EQ(wrapped.back(), Vec3(10, 0, 0));

    EXPECT_EQ(LineUtil::GetSmoothPoints({{1, 2, 3}}, 4), std::vector<Vec3>{Vec3(1, 2, 3)});
    EXPECT_EQ(LineUtil::Interp({}, 0.5f), Vec3());
    // Two controls are too few for a spline segment, which takes four, so the first comes back
    // instead of a midpoint.
    EXPECT_EQ(LineUtil::Interp({{1, 1, 1}, {2, 2, 2}}, 0.5f), Vec3(1, 1, 1));
}

TEST(LineUtil, CubicBezierFromStartToEnd) {
    const Vec3 p0{0, 0, 0}, p1{0, 10, 0}, p2{10, 10, 0}, p3{10, 0, 0};
    auto list = LineUtil::GetBeizerList(p0, p1, p2, p3, 4);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front(), p0);
    EXPECT_EQ(list.back(), p3);
    // At one half the weights are 1, 3, 3, 1 over 8: x is (30 + 10) / 8 and y is (30 + 30) / 8.
    ExpectNear(list[2], {5, 7.5f, 0});
    ExpectNear(LineUtil::CalculateCubicBezierPoint(0.5f, p0, p1, p2, p3), {5, 7.5f, 0});
    EXPECT_TRUE(LineUtil::GetBeizerList(p0, p1, p2, p3, 0).empty());
}

TEST(LayoutUtil, NewAnchorsAndPivotKeepTheRectangleWhereItIs) {
    engine::App app{uitest::QuietConfig()};
    auto* canvas = uitest::MakeCanvas();
    auto* panel = uitest::MakeRect(canvas->gameObject(), "Panel", {300, 400}, {400, 200});
    auto* box = uitest::MakeRect(panel, "Box", {100, 50}, {80, 40});
    auto* rt = RectTransform::Of(box);
    app.Step();
    const auto before = rt->GetWorldCorners();

    LayoutUtil::ChangeAnchors(rt, {0, 0}, {1, 1});
    EXPECT_EQ(rt->anchorMin(), Vec2(0, 0));
    for (size_t i = 0; i < 4; ++i) ExpectNear(rt->GetWorldCorners()[i], before[i], "anchors");

    LayoutUtil::ChangeAnchorAndPivot(rt, {0.25f, 0}, {0.75f, 0.5f});
    // The pivot moves to the middle of the anchors: (0.25 + 0.75) / 2 and (0 + 0.5) / 2.
    EXPECT_EQ(rt->pivot(), Vec2(0.5f, 0.25f));
    for (size_t i = 0; i < 4; ++i) ExpectNear(rt->GetWorldCorners()[i], before[i], "both");

    // The anchors took: widening the parent by 100 widens the box by half of that.
    RectTransform::Of(panel)->SetSizeDelta({500, 200});
    EXPECT_NEAR(rt->size().x, 80 + 50, 1e-3);
    EXPECT_NEAR(rt->size().y, 40, 1e-3);

    LayoutUtil::ChangeAnchors(nullptr, {0, 0}, {1, 1});  // nothing to change
    EXPECT_EQ(LayoutUtil::GetAdjustPivotFromAnchor({0, 0}, {0, 0}), Vec2(0, 0));
}

}  // namespace
