// Gesture triggers driven by synthetic pointer input through the engine's event system.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "_Base/input/CustomEventTrigger.h"
#include "_Base/input/TwoStatusButton.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using namespace BaseFramework;
using engine::Vec2;
using engine::Vec3;
using engine::input::EventSystem;
using engine::ui::RectTransform;

namespace {

/// A subscriber that hooks into a trigger the way the board's stations do: member handlers
/// added when it starts.
class Station : public engine::Component {
  public:
    // Must be assigned before the frame in which Start runs, because Start uses the pointer
    // without a null check.
    engine::Handle<CustomEventTrigger> trigger;
    std::vector<std::string> seen;
    // Drag events are counted apart from `seen`, so that the number of pointer moves does not
    // affect the expected event order.
    int drags = 0;

    void OnClick(const PointerEventData&) { seen.push_back("click"); }
    void OnBegin(const PointerEventData&) { seen.push_back("begin"); }
    void OnDragging(const PointerEventData&) { ++drags; }
    void OnEnd(const PointerEventData&) { seen.push_back("end"); }
    void OnEnter(const PointerEventData&) { seen.push_back("enter"); }
    void OnExit(const PointerEventData&) { seen.push_back("exit"); }

  protected:
    void Start() override {
        CustomEventTrigger* t = trigger.Get();
        // Passing `this` along with the member function ties the entry to this component, which
        // lets the event skip it once the station is destroyed.
        t->onPointerClick.AddListener(this, &Station::OnClick);
        t->onBeginDrag.AddListener(this, &Station::OnBegin);
        t->onDrag.AddListener(this, &Station::OnDragging);
        t->onEndDrag.AddListener(this, &Station::OnEnd);
        t->onPointerEnter.AddListener(this, &Station::OnEnter);
        t->onPointerExit.AddListener(this, &Station::OnExit);
    }
};

// Gives each test its own app and canvas. A test adds its widgets and subscribers, runs one frame
// so that they can start, and then injects pointer input, which takes effect in the next frame.
class Gestures : public ::testing::Test {
  protected:
    engine::App app;
    engine::GameObject* canvas = nullptr;

    void SetUp() override {
        app.console().SetEcho(false);
        canvas = engine::GameObject::Create("Canvas");
        RectTransform::Ensure(canvas);
        canvas->AddComponent<engine::ui::Canvas>();
        app.Step();
    }

    /// A 100 x 100 widget whose centre sits at `screen` (design units), under `parent`.
    template <class T>
    T* Widget(const char* name, Vec2 screen, engine::GameObject* parent = nullptr) {
        // The address is taken of the transform that the call returns, not of the object. Without
        // a parent the widget goes directly under the canvas.
        auto* o = engine::GameObject::Create(name, &(parent ? parent : canvas)->transform());
        RectTransform* rect = RectTransform::Ensure(o);
        rect->SetSize({100, 100});
        o->AddComponent<engine::ui::Image>();
        // This is a world position, set after parenting, so an offset of the parent does not shift
        // the widget: at 359 under a board at 360 its local x is -1.
        o->transform().SetPosition(Vec3(screen.x, screen.y, 0));
        // Added last, so the component finds its rectangle, image and position already in place.
        return o->AddComponent<T>();
    }

    EventSystem& events() { return EventSystem::Current(); }
    /// Runs one frame of `seconds` (the queued input is dispatched at its start).
    void Frame(double seconds = 1.0 / 60) { app.Step(seconds); }
    // `after` is the length of the frame that dispatches the press, not a delay before it is
    // queued.
    void Down(Vec2 p, double after = 1.0 / 60) {
        events().InjectPointerDown(p);
        Frame(after);
    }
    void Move(Vec2 p, double after = 1.0 / 60) {
        events().InjectPointerMove(p);
        Frame(after);
    }
    void Up(Vec2 p, double after = 1.0 / 60) {
        events().InjectPointerUp(p);
        Frame(after);
    }
    /// A press held for `seconds` of game time, released where it began.
    void Tap(Vec2 p, double seconds = 0.05) {
        // Press and release need a frame each. The clock moves on by a frame's length before the
        // input is stamped, so the length of the second frame is exactly the time held.
        events().InjectPointerDown(p);
        Frame();
        events().InjectPointerUp(p);
        Frame(seconds);
    }
};

}  // namespace

TEST_F(Gestures, ClicksAreShortTapsOnly) {
    struct Case {
        double held;
        // The longest tap that still clicks lies between these values: 0.2 s counts, 0.25 s does
        // not.
        bool clicks;
    } cases[] = {{0.05, true}, {0.2, true}, {0.25, false}, {1.0, false}};
    float x = 60;
    for (const auto& c : cases) {
        // Each case on a widget of its own, where the pointer has not been yet.
        x += 120;
        const Vec2 at(x, 640);
        auto* t = Widget<CustomEventTrigger>("Button", at);
        int clicks = 0, downs = 0, ups = 0;
        t->onPointerClick.AddListener([&](const PointerEventData&) { ++clicks; });
        t->onPointerDown.AddListener([&](const PointerEventData& e) {
            ++downs;
            // The flag is already set when the press listeners run, and already cleared when the
            // release listeners run, so a listener can rely on it.
            EXPECT_TRUE(t->isPress);
            EXPECT_EQ(e.position, at);
        });
        t->onPointerUp.AddListener([&](const PointerEventData&) {
            ++ups;
            EXPECT_FALSE(t->isPress);
        });
        Frame();
        const double start = app.clock().time();
        // Down is dispatched in the next frame, up in the frame `held` seconds after it.
        events().InjectPointerDown(at);
        Frame(0.01);
        events().InjectPointerUp(at);
        Frame(c.held);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0) << "held " << c.held;
        EXPECT_EQ(downs, 1);
        EXPECT_EQ(ups, 1);
        // The press is stamped with the time after its own frame of 0.01 s has been added.
        EXPECT_NEAR(t->pointDownTime, start + 0.01, 1e-9);
        EXPECT_NEAR(t->pointUpTime - t->pointDownTime, c.held, 1e-9);
    }
}

TEST_F(Gestures, ADragIsNoClickAndHoverFollowsThePointerDuringIt) {
    // The widgets cover x from 150 to 250 and from 450 to 550, which leaves empty space between
    // them for the drag to cross.
    auto* from = Widget<CustomEventTrigger>("From", {200, 640});
    auto* to = Widget<CustomEventTrigger>("To", {500, 640});
    auto* a = from->gameObject()->AddComponent<Station>();
    auto* b = to->gameObject()->AddComponent<Station>();
    a->trigger = from;
    b->trigger = to;
    Frame();

    // Hovering before the press makes "enter" the first event, ahead of anything the drag causes.
    Move({200, 640});
    Down({200, 640});
    // Eight moves, from 220 to 500. The first is 20 units from the press and starts the drag, the
    // second at 260 leaves the first widget, and the one at 460 enters the other.
    for (float x = 220; x <= 500; x += 40) Move({x, 640});
    Up({500, 640});
    // The drag stays with the widget it began on, so "end" arrives here although the release
    // happens over the other one. No "click" follows.
    EXPECT_EQ(a->seen, (std::vector<std::string>{"enter", "begin", "exit", "end"}));
    // One less than the number of moves, so the test holds whether or not the move that begins the
    // drag also counts as a drag step.
    EXPECT_GE(a->drags, 7);
    EXPECT_EQ(b->seen, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(b->drags, 0);

    // Back over the first widget without a press: exit and enter, nothing else.
    Move({200, 640});
    EXPECT_EQ(b->seen, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(a->seen.back(), "enter");
}

TEST_F(Gestures, ASubscriberThatIsGoneIsSkippedAndOneCanRemoveItself) {
    auto* t = Widget<CustomEventTrigger>("Button", {360, 640});
    auto* station = t->gameObject()->AddComponent<Station>();
    station->trigger = t;
    int others = 0;
    // The returned handler is the key for removing a lambda later.
    auto handler = t->onPointerClick.AddListener([&](const PointerEventData&) { ++others; });
    Frame();
    Tap({360, 640});
    EXPECT_EQ(std::count(station->seen.begin(), station->seen.end(), "click"), 1);
    EXPECT_EQ(others, 1);

    t->onPointerClick.RemoveListener(handler);
    // Destroys only the station component. The widget and its trigger stay and still receive the
    // next tap.
    engine::GameObject::Destroy(station);
    Frame();
    Tap({360, 640});
    EXPECT_EQ(others, 1);
    // size() counts entries, not living subscribers, so it must not be used to tell whether
    // someone is still listening.
    EXPECT_EQ(t->onPointerClick.size(), 1u);  // the station's entry, skipped as dead
}

TEST_F(Gestures, AFailingCallbackIsLoggedAndDoesNotStopTheWidget) {
    auto* t = Widget<CustomEventTrigger>("Button", {360, 640});
    int ups = 0;
    // The exception must not escape the frame or leave the widget pressed. The release that
    // follows has to be handled as usual.
    t->onPointerDown.AddListener([](const PointerEventData&) { throw std::runtime_error("boom"); });
    t->onPointerUp.AddListener([&](const PointerEventData&) { ++ups; });
    Frame();
    Tap({360, 640});
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(t->isPress);
}

TEST_F(Gestures, ThreeQuickTapsFireOnceUntilReArmed) {
    auto* t = Widget<MultClickEventTrigger>("Egg", {360, 640});
    int fired = 0;
    t->onMultClick.AddListener([&] { ++fired; });
    Frame();
    // The releases are 0.1 s plus one 1/60 s frame apart, so all three fall well within the time
    // window and each is short enough to be a click.
    for (int i = 0; i < 3; ++i) Tap({360, 640}, 0.1);
    EXPECT_EQ(fired, 1);
    // This flag blocks further firing, which is why the fourth tap changes nothing.
    EXPECT_TRUE(t->_isClickFinish);
    Tap({360, 640}, 0.1);
    EXPECT_EQ(fired, 1);

    t->ResetFinish();
    // The reset also drops the remembered taps. Otherwise old ones could count towards the next
    // round and fewer than three new taps would do.
    EXPECT_TRUE(t->_clickTimeQueue.empty());
    for (int i = 0; i < 3; ++i) Tap({360, 640}, 0.1);
    EXPECT_EQ(fired, 2);
}

TEST_F(Gestures, TapsOlderThanTheWindowAreForgotten) {
    auto* t = Widget<MultClickEventTrigger>("Egg", {360, 640});
    int fired = 0;
    t->onMultClick.AddListener([&] { ++fired; });
    Frame();
    // Taps (counted on release) at 0 s, 1 s, 2.5 s and 3 s after the first one, each held 0.05 s.
    const double at[] = {0, 1, 2.5, 3};
    double first = 0;
    for (int i = 0; i < 4; ++i) {
        events().InjectPointerDown({360, 640});
        // The gap is shortened by the 0.05 s hold so that the release falls on the planned time.
        // For the third tap that is 2.5 - 1 - 0.05 = 1.45 s, followed by 0.05 s.
        Frame(i == 0 ? 1.0 / 60 : at[i] - at[i - 1] - 0.05);
        events().InjectPointerUp({360, 640});
        Frame(0.05);
        // Taps are stamped on release, so the clock right after the first release is the zero
        // point for the checks below.
        if (i == 0) first = app.clock().time();
        // At 2.5 s the three taps span 2.5 s, which is too long. At 3 s the last three span 2 s,
        // from 1 to 3, and fire.
        EXPECT_EQ(fired, i == 3 ? 1 : 0) << "after the tap at " << at[i];
    }
    // The tap at 0 s has been dropped and the three that fired remain. The size is asserted
    // because the following lines index into the queue.
    ASSERT_EQ(t->_clickTimeQueue.size(), 3u);
    EXPECT_NEAR(t->_clickTimeQueue[0] - first, 1, 1e-6);
    EXPECT_NEAR(t->_clickTimeQueue[1] - first, 2.5, 1e-6);
    EXPECT_NEAR(t->_clickTimeQueue[2] - first, 3, 1e-6);
}

TEST_F(Gestures, LongTapsDoNotCountAsTaps) {
    auto* t = Widget<MultClickEventTrigger>("Egg", {360, 640});
    int fired = 0;
    t->onMultClick.AddListener([&] { ++fired; });
    Frame();
    // A hold of 0.3 s is too long for a click, so these taps do not even enter the queue.
    for (int i = 0; i < 3; ++i) Tap({360, 640}, 0.3);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(t->_clickTimeQueue.empty());
}

TEST_F(Gestures, ALongPressFiresOncePerArming) {
    auto* t = Widget<LongPressEventTrigger>("Egg", {360, 640});
    int fired = 0;
    t->onLongPress.AddListener([&] { ++fired; });
    Frame();
    Down({360, 640});
    // The required hold lies between 1.9 s and 2.05 s, so the event is absent after this step and
    // present after the next.
    app.Advance(1.9);
    EXPECT_EQ(fired, 0);
    app.Advance(0.15);
    EXPECT_EQ(fired, 1);
    app.Advance(3);
    EXPECT_EQ(fired, 1);
    Up({360, 640});

    // A new press alone does not arm the trigger again. Only ResetFinish does.
    Down({360, 640});
    app.Advance(3);
    EXPECT_EQ(fired, 1);
    // Re-armed while the press goes on: another full hold from now.
    t->ResetFinish();
    // The press has already lasted more than 3 s. If the reset kept the old start time, the event
    // would fire at once instead of after another full hold.
    app.Advance(1.9);
    EXPECT_EQ(fired, 1);
    app.Advance(0.15);
    EXPECT_EQ(fired, 2);
    Up({360, 640});
}

TEST_F(Gestures, AReleaseBeforeTheHoldTimeIsNoLongPress) {
    auto* t = Widget<LongPressEventTrigger>("Egg", {360, 640});
    int fired = 0;
    t->onLongPress.AddListener([&] { ++fired; });
    Frame();
    Down({360, 640});
    app.Advance(1.5);
    Up({360, 640});
    // Together with the 1.5 s before the release this exceeds the hold time, so a timer that kept
    // running would show up here.
    app.Advance(2);
    EXPECT_EQ(fired, 0);
    // An abandoned press does not use up the arming, and a later full press can still fire.
    EXPECT_FALSE(t->_isPressFinish);
}

TEST_F(Gestures, TheCombinedTriggerDoesBothAndReArmsBoth) {
    auto* t = Widget<LongPressClickEventTrigger>("Egg", {360, 640});
    int pressed = 0, tapped = 0;
    t->onLongPress.AddListener([&] { ++pressed; });
    t->onMultClick.AddListener([&] { ++tapped; });
    Frame();
    for (int i = 0; i < 3; ++i) Tap({360, 640}, 0.1);
    // The taps have already fired and set their own flag, which must not keep the long press from
    // firing.
    Down({360, 640});
    app.Advance(2.1);
    Up({360, 640});
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(pressed, 1);

    t->ResetFinish();
    EXPECT_FALSE(t->_isPressFinish);
    EXPECT_FALSE(t->_isClickFinish);
    EXPECT_TRUE(t->_clickTimeQueue.empty());
    // The same round again shows that one reset re-arms both gestures.
    for (int i = 0; i < 3; ++i) Tap({360, 640}, 0.1);
    Down({360, 640});
    app.Advance(2.1);
    Up({360, 640});
    EXPECT_EQ(tapped, 2);
    EXPECT_EQ(pressed, 2);
}

TEST_F(Gestures, DragMoveKeepsTheGrabPointUnderThePointer) {
    auto* t = Widget<DragMoveEventTrigger>("Egg", {360, 640});
    Frame();
    EXPECT_EQ(t->GetOriginPos(), Vec3(360, 640, 0));
    // Grabbed 20 units right of its centre; the drag begins once the pointer passed 10 units.
    Down({380, 640});
    Move({380, 660});
    // The offset is pointer minus position when the drag begins, (380, 660) - (360, 640) = (20,
    // 20). It includes the distance travelled before the drag started, so the widget does not
    // jump.
    EXPECT_EQ(t->offset, Vec3(0, 0, 0) + Vec3(20, 20, 0));
    Move({450, 700});
    // Pointer minus offset: (450 - 20, 700 - 20).
    EXPECT_EQ(t->transform().position(), Vec3(430, 680, 0));
    Up({450, 700});
    EXPECT_EQ(t->transform().position(), Vec3(430, 680, 0));

    // Without a duration the widget is back immediately. With 0.5 it travels for that long, so the
    // test advances 0.6 s before checking.
    t->Return2OriginPos();
    EXPECT_EQ(t->transform().position(), Vec3(360, 640, 0));
    t->transform().SetPosition({100, 100, 0});
    t->Return2OriginPos(0.5f);
    app.Advance(0.6);
    EXPECT_EQ(t->transform().position(), Vec3(360, 640, 0));

    t->transform().SetPosition({200, 300, 0});
    // Moving the widget does not change the stored origin, as the return from (100, 100) showed.
    // It has to be refreshed explicitly.
    t->RefreshOriginPos();
    EXPECT_EQ(t->GetOriginPos(), Vec3(200, 300, 0));
}

TEST_F(Gestures, WithMovingSwitchedOffTheOffsetIsStillTaken) {
    auto* t = Widget<DragMoveEventTrigger>("Egg", {360, 640});
    t->enableDragMove = false;
    int drags = 0;
    t->onDrag.AddListener([&](const PointerEventData&) { ++drags; });
    Frame();
    Down({360, 640});
    Move({360, 670});
    Move({400, 700});
    EXPECT_EQ(t->transform().position(), Vec3(360, 640, 0));
    EXPECT_EQ(t->offset, Vec3(0, 30, 0));
    // Switching the movement off does not silence the drag event for listeners.
    EXPECT_GE(drags, 1);
    // Switched on mid-drag: it follows without jumping to the pointer.
    t->enableDragMove = true;
    // The offset (0, 30) from the start of the drag still applies: (410, 700) - (0, 30) = (410,
    // 670).
    Move({410, 700});
    EXPECT_EQ(t->transform().position(), Vec3(410, 670, 0));
    Up({410, 700});
}

TEST_F(Gestures, APointerOffThePlaneLeavesTheWidgetAndItsOffset) {
    auto* t = Widget<DragMoveEventTrigger>("Egg", {360, 640});
    Frame();
    Down({360, 640});
    Move({360, 670});
    const Vec3 offset = t->offset;
    // A collapsed rectangle has no plane to project onto.
    t->transform().SetLocalScale({0, 0, 1});
    PointerEventData e;
    e.position = {500, 500};
    // The handlers are called directly with a made-up position, so the result does not depend on
    // whether the pointer can hit the collapsed widget.
    t->OnBeginDrag(e);
    t->OnDrag(e);
    EXPECT_EQ(t->offset, offset);
    t->transform().SetLocalScale({1, 1, 1});
    EXPECT_EQ(t->transform().position(), Vec3(360, 640, 0));
}

TEST_F(Gestures, BarriersStopADragStepThatWouldCrossThem) {
    auto* board = engine::GameObject::Create("Board", &canvas->transform());
    board->transform().SetPosition({360, 640, 0});
    auto* t = Widget<LimitDragMoveEventTrigger>("Egg", {359, 640}, board);
    t->barrierX = {0};
    Frame();
    // The steps below are computed from this local start of -1, so the test stops here if it is
    // wrong.
    ASSERT_EQ(t->transform().localPosition(), Vec3(-1, 0, 0));
    Down({359, 640});
    Move({359, 660});  // begins the drag, grab offset (0, 20)
    struct Step {
        float pointerX;
        float expectLocalX;
    } steps[] = {
        {362, -1},      // aims at local 2: across the barrier, x stays
        {359.5, -0.5},  // stays on its side: moves
        {360, 0},       // onto the barrier
        {360.5, 0},     // lying on it: no move along x at all
        {359, 0},
    };
    // Each step starts where the previous one left the widget, so their order matters. Local x is
    // the pointer minus the board's 360, since the grab offset has no x part: 359.5 gives -0.5.
    for (const auto& s : steps) {
        Move({s.pointerX, 660});
        EXPECT_FLOAT_EQ(t->transform().localPosition().x, s.expectLocalX) << s.pointerX;
        EXPECT_FLOAT_EQ(t->transform().localPosition().y, 0);
    }
    Up({359, 660});
}

TEST_F(Gestures, BarrierSpaceIsLocalOrWorld) {
    auto* board = engine::GameObject::Create("Board", &canvas->transform());
    board->transform().SetPosition({300, 640, 0});
    auto* t = Widget<LimitDragMoveEventTrigger>("Egg", {290, 640}, board);
    // Local 0 is world 300; world 0 is far left of the widget.
    t->barrierX = {0};
    Vec3 aim(310, 640, 0);
    // In local terms this is a step from -10 to 10 across the barrier at 0, so x is held. The
    // check only returns the allowed position and does not move the widget.
    EXPECT_EQ(t->CheckLocalBarrier(aim), Vec3(290, 640, 0));
    // 290 and 310 are both to the right of world 0, so nothing is crossed and the target passes
    // unchanged.
    EXPECT_EQ(t->CheckWorldBarrier(aim), aim);
    t->barrierX = {305};
    EXPECT_EQ(t->CheckWorldBarrier(aim), Vec3(290, 640, 0));
    // Without a parent, local barriers are world barriers.
    t->transform().SetParent(nullptr);
    EXPECT_EQ(t->CheckLocalBarrier(aim), Vec3(290, 640, 0));
    t->barrierY = {700};
    // The axes are judged separately: going from 290 to 280 does not cross 305, going from 640 to
    // 710 crosses 700 and is held, and z is passed through.
    EXPECT_EQ(t->CheckWorldBarrier({280, 710, 5}), Vec3(280, 640, 5));
}

TEST_F(Gestures, FrozenAxesHoldWhileDraggingDiagonally) {
    auto* t = Widget<LimitDragMoveEventTrigger>("Egg", {360, 640});
    t->freezeY = true;
    Frame();
    Down({360, 640});
    Move({380, 660});
    Move({420, 720});
    // The grab offset is (20, 20), so the widget aims at (400, 700). Only x is applied and y stays
    // at 640.
    EXPECT_EQ(t->transform().position(), Vec3(400, 640, 0));
    Up({420, 720});

    t->freezeY = false;
    t->freezeX = true;
    // The second drag has to begin at 400, where the first one left the widget.
    Down({400, 640});
    Move({420, 660});
    Move({460, 700});
    EXPECT_EQ(t->transform().position(), Vec3(400, 680, 0));
    Up({460, 700});
}

TEST_F(Gestures, TwoStatusButtonFlipsItsImage) {
    auto* o = engine::GameObject::Create("Music", &canvas->transform());
    RectTransform::Ensure(o)->SetSize({100, 100});
    o->transform().SetPosition({360, 640, 0});
    auto* image = o->AddComponent<engine::ui::Image>();
    auto on = std::make_shared<engine::Sprite>();
    on->name = "on";
    auto off = std::make_shared<engine::Sprite>();
    off->name = "off";
    // The sprite has to be set before the first frame, because the toggle takes its active sprite
    // from the image. The inactive one is assigned by hand.
    image->SetSprite(on);
    o->AddComponent<engine::ui::Button>();
    auto* toggle = o->AddComponent<TwoStatusButton>();
    toggle->inactiveSprite = off;
    Frame();
    EXPECT_EQ(toggle->_activeSprite, on);
    Tap({360, 640});
    EXPECT_FALSE(toggle->isActive);
    EXPECT_EQ(image->sprite(), off);
    Tap({360, 640});
    EXPECT_TRUE(toggle->isActive);
    EXPECT_EQ(image->sprite(), on);

    // The button outlives the toggle: its clicks no longer reach it.
    engine::GameObject::Destroy(toggle);
    Frame();
    Tap({360, 640});
    // A toggle that still reacted would have switched the image to the other sprite.
    EXPECT_EQ(image->sprite(), on);
}
