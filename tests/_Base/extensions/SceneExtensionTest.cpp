/*
 * Exercises helpers that act on transforms, rect transforms, components and game objects in a live
 * App with a canvas. The setters hand back their receiver so calls can be nested, and a null
 * receiver is left at that. World sizes and hits depend on parents, anchors and canvas order, so
 * those tests place widgets, step the App and then measure or raycast. Destruction is checked
 * after the App has moved on, through handles or child counts, because raw pointers to the objects
 * would dangle.
 */
#include <gtest/gtest.h>

#include "_Base/extensions/EventSystemExtension.h"
#include "_Base/extensions/ObjectExtension.h"
#include "_Base/extensions/TransformExtension.h"
#include "engine/input/EventSystem.h"
#include "support/TestKit.h"
#include "support/UiFixture.h"

using namespace BaseFramework;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using engine::ui::RectTransform;
using TX = BaseFramework::TransformExtension;

namespace {

class SceneExtensionTest : public ::testing::Test {
  protected:
    engine::App app{uitest::QuietConfig()};
    // Built after app, as declared, so an App exists by the time the canvas is created.
    engine::ui::Canvas* canvas = uitest::MakeCanvas();

    GameObject* Child(GameObject* parent, const std::string& name) {
        return GameObject::Create(name, &parent->transform());
    }
};

TEST_F(SceneExtensionTest, SettersChainAndMissingReceiversAreLeftAlone) {
    Transform* t = &GameObject::Create("Box")->transform();
    // Innermost first: x becomes 3, z 7, the rotation 30, the scale 2 on the three axes, and last
    // the y scale 5, which would be lost if the uniform scale came after it.
    Transform* out = TX::LocalScaleY(
        TX::LocalScale(TX::LocalRotation(TX::LocalPositionZ(TX::LocalPositionX(t, 3), 7), 30), 2),
        5);
    EXPECT_EQ(out, t);
    EXPECT_EQ(t->localPosition(), Vec3(3, 0, 7));
    EXPECT_EQ(t->localScale(), Vec3(2, 5, 2));
    EXPECT_EQ(TX::LocalEulerAngles(t), Vec3(0, 0, 30));
    TX::Reset(t);
    EXPECT_EQ(t->localPosition(), Vec3());
    EXPECT_EQ(t->localRotation(), 0);
    EXPECT_EQ(t->localScale(), Vec3::One());

    // World setters move the object under a moved, scaled parent.
    Transform* parent = &GameObject::Create("Parent")->transform();
    parent->SetPosition({100, 50, 0});
    parent->SetLocalScale({2, 2, 1});
    // With false the local values are kept: the lossy scale below is then the parent's {2, 2, 1},
    // not the One that t had before.
    TX::Parent(t, parent, false);
    TX::PositionY(TX::PositionX(t, 110), 60);
    // World offsets are divided by the parent's scale: (110 - 100) / 2 and (60 - 50) / 2.
    EXPECT_EQ(t->localPosition(), Vec3(5, 5, 0));
    EXPECT_EQ(TX::LossyScale(t), Vec3(2, 2, 1));

    // A missing (or destroyed, read through a handle) receiver: nothing happens, null comes back.
    engine::Handle<GameObject> gone = GameObject::Create("Gone");
    GameObject::Destroy(gone.Get());
    app.Step();
    ASSERT_EQ(gone.Get(), nullptr);
    Transform* missing = gone ? &gone->transform() : nullptr;
    EXPECT_EQ(TX::LocalPositionX(missing, 1), nullptr);
    EXPECT_EQ(TX::Reset(missing), nullptr);
    EXPECT_EQ(TX::DestroyAllChildren(missing), nullptr);
    EXPECT_EQ(TX::FindChild(missing, "x"), nullptr);
    EXPECT_EQ(TX::GetPath(missing), "");
    // The one-argument form is the getter; with no receiver it gives zero, not a scale of one.
    EXPECT_EQ(TX::LocalScale(missing), Vec3());
    EXPECT_EQ(GameObjectExtension::Active(gone.Get()), nullptr);
    EXPECT_EQ(ComponentExtension::ChangeCanvasSorting<RectTransform>(nullptr, "Default", 2),
              nullptr);
}

TEST_F(SceneExtensionTest, ChildrenAreFoundActivatedAndDestroyed) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = Child(root, "A");
    GameObject* b = Child(root, "B");
    GameObject* c = Child(root, "C");
    GameObject* grandchild = Child(b, "Leaf");
    b->SetActive(false);
    Transform* rt = &root->transform();

    EXPECT_EQ(TX::GetPath(&grandchild->transform()), "Root/B/Leaf");
    EXPECT_EQ(TX::FindChild(rt, "B/Leaf"), &grandchild->transform());
    // An empty predicate accepts anything, so the first child wins.
    EXPECT_EQ(TX::FindChild(rt, TX::Predicate{}), &a->transform());
    EXPECT_EQ(TX::FindChild(rt, [](Transform* t) { return t->gameObject()->name() == "C"; }),
              &c->transform());
    EXPECT_EQ(TX::FindFirstInactiveChild(rt), &b->transform());
    // A is active but filtered out, B passes the filter but is inactive, which leaves C.
    EXPECT_EQ(
        TX::FindFirstActiveChild(rt, [](Transform* t) { return t->gameObject()->name() != "A"; }),
        &c->transform());

    // Not recursive: the children only. Recursive: the whole tree.
    grandchild->SetActive(false);
    // activeSelf is an object's own flag, so the leaf can stay false under a parent that has just
    // been switched on.
    TX::SetActiveAllChildren(rt, true);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(grandchild->activeSelf());
    TX::SetActiveAllChildren(rt, false, true);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(grandchild->activeSelf());
    TX::SetActiveAllChildren(rt, true, true);
    EXPECT_TRUE(grandchild->activeSelf());
    EXPECT_EQ(TX::FindFirstInactiveChild(rt), nullptr);

    TX::FirstSibling(&c->transform());
    EXPECT_EQ(rt->GetChild(0), &c->transform());
    TX::SiblingIndex(&c->transform(), 2);
    EXPECT_EQ(rt->GetChild(2), &c->transform());

    // Destroying every child after a delay: still there until the delay has passed.
    TX::DestroyAllChildren(rt, 1.0f);
    // Half a second is inside the 1.0 delay; the 0.6 after it brings the total to 1.1.
    app.Step(0.5);
    EXPECT_EQ(rt->childCount(), 3u);
    app.Advance(0.6);
    EXPECT_EQ(rt->childCount(), 0u);
}

TEST_F(SceneExtensionTest, CopyInfoTakesParentAndLocalPlacement) {
    GameObject* holder = GameObject::Create("Holder");
    holder->transform().SetPosition({40, 40, 0});
    Transform* target = &Child(holder, "Target")->transform();
    target->SetLocalPosition({1, 2, 3});
    target->SetLocalRotation(45);
    target->SetLocalScale({2, 2, 2});
    Transform* copy = &GameObject::Create("Copy")->transform();
    TX::CopyInfo(copy, target);
    EXPECT_EQ(copy->parent(), &holder->transform());
    EXPECT_EQ(copy->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(copy->localRotation(), 45);
    EXPECT_EQ(copy->position(), target->position());

    // A target inside the copy's own tree cannot become its parent; the placement still copies.
    testkit::LogCapture log;
    Transform* inner = &Child(copy->gameObject(), "Inner")->transform();
    Transform* deep = &Child(inner->gameObject(), "Deep")->transform();
    deep->SetLocalPosition({9, 9, 0});
    // The parent of deep is inner, which hangs below copy, so taking it over would close a loop in
    // the hierarchy.
    TX::CopyInfo(copy, deep);
    EXPECT_EQ(copy->parent(), &holder->transform());
    EXPECT_EQ(copy->localPosition(), Vec3(9, 9, 0));
}

TEST_F(SceneExtensionTest, WorldRectSizesAndCentres) {
    // A 100 x 50 rectangle with its pivot in the bottom-left corner, its parent scaled by 2.
    GameObject* panel = uitest::MakeRect(canvas->gameObject(), "Panel", {200, 300}, {200, 200});
    panel->transform().SetLocalScale({2, 2, 1});
    GameObject* box = uitest::MakeRect(panel, "Box", {0, 0}, {100, 50});
    auto* rt = RectTransform::Of(box);
    rt->SetPivot({0, 0});
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetAnchoredPosition({0, 0});
    app.Step();
    const Vec3 pivotWorld = box->transform().position();

    auto rect = TX::GetWordRect(&box->transform());
    ASSERT_TRUE(rect);
    EXPECT_FLOAT_EQ(rect->width, 200);
    EXPECT_FLOAT_EQ(rect->height, 100);
    // The drawn rectangle, which starts at the pivot here, not one centred on the pivot.
    EXPECT_FLOAT_EQ(rect->x, pivotWorld.x);
    EXPECT_FLOAT_EQ(rect->y, pivotWorld.y);
    EXPECT_EQ(RectTransformExtension::GetWorldSize(rt), Vec2(200, 100));
    // The pivot is the bottom-left corner, so the centre is half the world size away: 200 / 2 and
    // 100 / 2.
    EXPECT_EQ(RectTransformExtension::GetCenterPosition(rt).xy(),
              Vec2(pivotWorld.x + 100, pivotWorld.y + 50));
    EXPECT_EQ(RectTransformExtension::RelativePosition(rt, &panel->transform()), Vec2(0, 0));

    // The rectangle reaches 100 x 50 from its centre, and scale stretches that reach: at 0.5 it is
    // 50 x 25, which excludes {60, 0} but holds {40, 20}; at 1.6 it is 160 x 80, which holds {150,
    // 0}.
    struct Case {
        Vec2 offset;  // from the rectangle's centre
        float scale;
        bool in;
    } cases[] = {{{0, 0}, 1, true},      {{99, 49}, 1, true},    {{101, 0}, 1, false},
                 {{60, 0}, 0.5f, false}, {{40, 20}, 0.5f, true}, {{150, 0}, 1.6f, true}};
    const Vec2 centre = rect->center();
    for (const auto& c : cases)
        EXPECT_EQ(TX::IsPositionIn(&box->transform(), centre + c.offset, false, c.scale), c.in)
            << c.offset.x << "," << c.offset.y << " x" << c.scale;

    testkit::LogCapture log;
    Transform* plain = &GameObject::Create("Plain")->transform();
    EXPECT_FALSE(TX::GetWordRect(plain));
    EXPECT_FALSE(TX::IsPositionIn(plain, {0, 0}));
    // IsPositionIn leads to the same message as GetWordRect, so two calls give two entries. A
    // transform that exists but has no rectangle is reported this way as well.
    EXPECT_EQ(log.Count("[GetWordRect] transform is null"), 2);
    TX::SetSizeDelta(plain, {5, 5});  // no rectangle: left alone
    // The setter must not add a RectTransform in order to have something to resize.
    EXPECT_EQ(RectTransform::Of(plain->gameObject()), nullptr);
}

TEST_F(SceneExtensionTest, SizeSettersHonourStretchedAnchors) {
    GameObject* panel = uitest::MakeRect(canvas->gameObject(), "Panel", {360, 640}, {400, 300});
    GameObject* bar = Child(panel, "Bar");
    auto* rt = RectTransform::Ensure(bar);
    rt->Stretch();
    // With stretched anchors a size delta is added to the parent's size, so a width of 100 inside
    // 400 is not a delta of 100; the setters must reach the final size itself.
    RectTransformExtension::SetSizeHeight(RectTransformExtension::SetSizeWidth(rt, 100), 40);
    EXPECT_EQ(rt->size(), Vec2(100, 40));
    RectTransformExtension::AnchorPosY(RectTransformExtension::AnchorPosX(rt, 7), -3);
    EXPECT_EQ(rt->anchoredPosition(), Vec2(7, -3));
    EXPECT_EQ(TX::AnchoredPosition(&bar->transform()), Vec2(7, -3));
    TX::AnchoredPositionX(&bar->transform(), 1);
    EXPECT_EQ(RectTransformExtension::AnchorPosX(rt), 1);
}

TEST_F(SceneExtensionTest, LiftedWidgetIsHitAboveAnOverlayUntilLoweredAgain) {
    engine::ui::Image* button =
        uitest::MakeImage(canvas->gameObject(), "Button", {360, 640}, {100, 100});
    engine::ui::Canvas* overlayCanvas = uitest::MakeCanvas("Overlay", 1);
    engine::ui::Image* overlay =
        uitest::MakeImage(overlayCanvas->gameObject(), "Mask", {360, 640}, {720, 1280});
    app.Step();
    const Vec2 at{360, 640};
    EXPECT_TRUE(EventSystemExtension::IsPointerOverUIObject(at));
    // The overlay covers x 0 to 720 and y 0 to 1280, so y 2000 lies outside both widgets.
    EXPECT_FALSE(EventSystemExtension::IsPointerOverUIObject({360, 2000}));
    // Both are under the point; the overlay is in front.
    EXPECT_TRUE(EventSystemExtension::IsPointerOverUIObject(at, button->gameObject()));
    auto& events = engine::input::EventSystem::Current();
    // Raycast returns the frontmost hit, unlike the query above, which is satisfied by a widget
    // further back.
    EXPECT_EQ(events.Raycast(at).gameObject.Get(), overlay->gameObject());

    // Order 2 beats the overlay's 1. The lift works through a Canvas on the button itself, which
    // overrides the sorting of the canvas it sits in.
    EXPECT_EQ(ComponentExtension::ChangeCanvasSorting(button, "Default", 2), button);
    app.Step();
    auto* own = button->gameObject()->GetComponent<engine::ui::Canvas>();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->overrideSorting());
    EXPECT_EQ(own->sortingOrder(), 2);
    EXPECT_EQ(events.Raycast(at).gameObject.Get(), button->gameObject());
    // Lifting again reuses the canvas.
    ComponentExtension::ChangeCanvasSorting(button, "Default", 3);
    EXPECT_EQ(button->gameObject()->GetComponents<engine::ui::Canvas>().size(), 1u);

    ComponentExtension::ChangeCanvasUnsorting(button);
    app.Step();
    EXPECT_EQ(events.Raycast(at).gameObject.Get(), overlay->gameObject());
}

TEST_F(SceneExtensionTest, ComponentsAndObjectsThroughTheirOwners) {
    testkit::LogCapture log;
    GameObject* go = GameObject::Create("Thing");
    // Adds the component the first time and finds it the second, so the count stays at one.
    auto* rt = GameObjectExtension::GetComponentNotNull<RectTransform>(go);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(GameObjectExtension::GetComponentNotNull<RectTransform>(go), rt);
    EXPECT_EQ(go->GetComponents<RectTransform>().size(), 1u);

    EXPECT_EQ(ComponentExtension::Layer(rt, "UI"), rt);
    EXPECT_EQ(go->layer(), 5);
    // An unknown name leaves the layer as it was, 5 from the call before.
    ComponentExtension::Layer(rt, "NoSuchLayer");
    EXPECT_EQ(go->layer(), 5);
    EXPECT_TRUE(log.Has("unknown layer NoSuchLayer"));
    GameObjectExtension::Layer(go, 3);
    EXPECT_EQ(go->layer(), 3);

    // Component helpers act on the owning object, so activeSelf of go changes.
    ComponentExtension::Inactive(rt);
    EXPECT_FALSE(go->activeSelf());
    ComponentExtension::Active(rt);
    EXPECT_TRUE(go->activeSelf());

    GameObjectExtension::EnableBehaviour<RectTransform>(go, false);
    EXPECT_FALSE(rt->enabled());
    BehaviourExtension::Enable(rt);
    EXPECT_TRUE(rt->enabled());

    ObjectExtension::Name(rt, "Renamed");
    EXPECT_EQ(go->name(), "Renamed");
    // The cast to Object hides the real type, so As must find it at run time and give null on a
    // mismatch.
    EXPECT_EQ((ObjectExtension::As<RectTransform>(static_cast<engine::Object*>(rt))), rt);
    EXPECT_EQ((ObjectExtension::As<engine::ui::Canvas>(static_cast<engine::Object*>(rt))), nullptr);
    EXPECT_EQ(ObjectExtension::Instantiate(nullptr), nullptr);
    EXPECT_TRUE(log.Has("the template is missing"));

    engine::Handle<RectTransform> held = rt;
    auto* other = go->AddComponent<engine::ui::GraphicRaycaster>();
    // The receiver just leads to the object that holds the RectTransform; it survives and is
    // returned. The removal is checked after a Step and through a handle, as rt itself must not be
    // followed any more.
    EXPECT_EQ(ComponentExtension::RemoveComponent<RectTransform>(other), other);
    app.Step();
    EXPECT_FALSE(held);
    EXPECT_NE(go->GetComponent<engine::ui::GraphicRaycaster>(), nullptr);

    engine::Handle<GameObject> later = go;
    // 0.2 is within the delay of 0.5, and 0.4 more makes 0.6.
    ComponentExtension::DestroyGameObj(other, 0.5f);
    app.Step(0.2);
    EXPECT_TRUE(later);
    app.Advance(0.4);
    EXPECT_FALSE(later);
}

}  // namespace
