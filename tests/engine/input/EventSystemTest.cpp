/*
 * Feeds synthetic pointer, scroll and key input to the event system and checks which widgets
 * receive which events. A test builds canvases and images, attaches handlers that log or count,
 * injects a gesture and then compares the log, the counters or raycast results. Injected input has
 * no effect until ProcessPending or an App step runs, so the order is inject, flush, assert. The
 * fixture holds the shared log, which therefore outlives widgets destroyed during a test.
 */
#include "engine/input/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/UiFixture.h"

using namespace engine;
using namespace engine::input;
using uitest::MakeCanvas;
using uitest::MakeImage;

namespace {

/// Records every pointer event it gets as "<object>:<event>" into a shared log.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler {
  public:
    // Not owned; must be set before the first event, as Add dereferences it unchecked. Record
    // points it at the fixture's log.
    std::vector<std::string>* log = nullptr;
    void Add(const char* what) { log->push_back(name() + ":" + what); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnBeginDrag(PointerEventData&) override { Add("begindrag"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("enddrag"); }
    void OnDrop(PointerEventData&) override { Add("drop"); }
    void OnScroll(PointerEventData&) override { Add("scroll"); }
};

/// Only click: a plain button-like handler.
class ClickOnly : public Component, public IPointerClickHandler {
  public:
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Keeps the entries that end with the event, in log order. The colon in the argument matters:
// ":drag" matches "W:drag" but not "W:begindrag". The size test comes first because the unsigned
// subtraction would wrap for an entry shorter than the event.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& event) {
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.size() >= event.size() &&
            l.compare(l.size() - event.size(), event.size(), event) == 0)
            out.push_back(l);
    return out;
}

class EventSystemTest : public ::testing::Test {
  protected:
    // Declared before es, since members are built in this order and es asks for the current
    // EventSystem.
    App app{uitest::QuietConfig()};
    std::vector<std::string> log;
    EventSystem& es = EventSystem::Current();

    Recorder* Record(GameObject* o) {
        auto* r = o->AddComponent<Recorder>();
        r->log = &log;
        return r;
    }
};

TEST_F(EventSystemTest, DragThresholdSeparatesClickFromDrag) {
    struct Case {
        float move;
        bool clicks;
        bool drags;
    };
    // The widget spans x 50 to 150, so even the 20-unit move ends at 120, still on it: distance
    // alone decides between click and drag, with the limit somewhere between 9.9 and 20.
    for (Case c : {Case{5, true, false}, Case{9.9f, true, false}, Case{20, false, true}}) {
        SCOPED_TRACE(c.move);
        log.clear();
        auto* canvas = MakeCanvas();
        auto* img = MakeImage(canvas->gameObject(), "W", {100, 100}, {100, 100});
        Record(img->gameObject());
        uitest::Drag({100, 100}, {100 + c.move, 100});
        EXPECT_EQ(Only(log, ":click").size(), c.clicks ? 1u : 0u);
        EXPECT_EQ(Only(log, ":begindrag").size(), c.drags ? 1u : 0u);
        EXPECT_EQ(Only(log, ":enddrag").size(), c.drags ? 1u : 0u);
        if (c.drags) {
            // down, begin-drag, drags..., up, drop, end-drag — no click after a drag.
            std::vector<std::string> seq;
            // Whole strings are compared, so begindrag and enddrag stay in. An exit isn't filtered
            // out and would fail the comparison.
            for (auto& l : log)
                if (l != "W:enter" && l != "W:drag") seq.push_back(l);
            EXPECT_EQ(seq, (std::vector<std::string>{"W:down", "W:begindrag", "W:up", "W:drop",
                                                     "W:enddrag"}));
        }
        GameObject::Destroy(canvas->gameObject());
        app.Step();
    }
}

TEST_F(EventSystemTest, ReleaseOffThePressedWidgetDoesNotClick) {
    auto* canvas = MakeCanvas();
    auto* a = MakeImage(canvas->gameObject(), "A", {100, 100}, {50, 50});
    auto* b = MakeImage(canvas->gameObject(), "B", {300, 100}, {50, 50});
    auto* ca = a->gameObject()->AddComponent<ClickOnly>();
    auto* cb = b->gameObject()->AddComponent<ClickOnly>();
    // No drag handler: moving far is not a drag, but the release is over another widget.
    es.InjectPointerDown({100, 100});
    // B spans x 275 to 325, so the release lands on it, but the press was on A. The later tap
    // shows that B does click when it gets both.
    es.InjectPointerUp({300, 100});
    es.ProcessPending();
    EXPECT_EQ(ca->clicks, 0);
    EXPECT_EQ(cb->clicks, 0);
    uitest::Tap({300, 100});
    EXPECT_EQ(cb->clicks, 1);
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerWhileAnotherWidgetIsDragged) {
    auto* canvas = MakeCanvas();
    auto* dragged = MakeImage(canvas->gameObject(), "D", {100, 100}, {80, 80});
    auto* other = MakeImage(canvas->gameObject(), "O", {300, 100}, {80, 80});
    Record(dragged->gameObject());
    Record(other->gameObject());
    // D spans x 60 to 140 and O 260 to 340. No move precedes the press, so D's enter comes from
    // the press itself.
    es.InjectPointerDown({100, 100});
    es.InjectPointerMove({200, 100});  // drag begins, off both widgets
    es.InjectPointerMove({300, 100});  // over the other widget
    es.InjectPointerMove({500, 100});  // and off it again
    es.InjectPointerUp({500, 100});
    es.ProcessPending();
    EXPECT_EQ(Only(log, ":enter"), (std::vector<std::string>{"D:enter", "O:enter"}));
    EXPECT_EQ(Only(log, ":exit"), (std::vector<std::string>{"D:exit", "O:exit"}));
    // Drag events keep going to the dragged widget throughout.
    for (auto& l : Only(log, ":drag")) EXPECT_EQ(l, "D:drag");
    EXPECT_EQ(Only(log, ":enddrag"), std::vector<std::string>{"D:enddrag"});
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpTheHierarchy) {
    auto* canvas = MakeCanvas();
    auto* parent = MakeImage(canvas->gameObject(), "P", {200, 200}, {200, 200});
    auto* clicker = parent->gameObject()->AddComponent<ClickOnly>();
    // A child graphic without handlers, on top: its parent takes the click.
    auto* child = uitest::MakeImage(parent->gameObject(), "C", {100, 100}, {50, 50});
    (void)child;
    // C's position counts from P's bottom-left at (100, 100), which puts its centre at (200, 200).
    // The raycast reports the graphic that was hit; finding a handler for it is a separate step,
    // seen in the tap.
    EXPECT_EQ(es.Raycast({200, 200}).gameObject.Get(), child->gameObject());
    uitest::Tap({200, 200});
    EXPECT_EQ(clicker->clicks, 1);
}

TEST_F(EventSystemTest, HitOrderFollowsCanvasOrderAndOverrideSorting) {
    auto* low = MakeCanvas("Low", 0);
    auto* high = MakeCanvas("High", 5);
    auto* lowImg = MakeImage(low->gameObject(), "LowImg", {100, 100}, {100, 100});
    auto* highImg = MakeImage(high->gameObject(), "HighImg", {100, 100}, {100, 100});
    // Inside the low canvas, a nested canvas lifted above everything by override sorting.
    auto* lifted = uitest::MakeRect(low->gameObject(), "Lifted", {100, 100}, {100, 100});
    auto* liftedCanvas = lifted->AddComponent<ui::Canvas>();
    auto* liftedImg = MakeImage(lifted, "LiftedImg", {50, 50}, {100, 100});

    // Lists hits topmost first, casting anew on each call so that sorting changes show.
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& h : es.RaycastAll({100, 100})) out.push_back(h.gameObject->name());
        return out;
    };
    // Without override the nested canvas draws inline, after (above) LowImg, below High.
    EXPECT_EQ(names(), (std::vector<std::string>{"HighImg", "LiftedImg", "LowImg"}));
    // Override makes the nested canvas compete on its own: order 10 beats High's 5 and Low's 0.
    liftedCanvas->SetOverrideSorting(true);
    liftedCanvas->SetSortingOrder(10);
    EXPECT_EQ(names(), (std::vector<std::string>{"LiftedImg", "HighImg", "LowImg"}));
    // Sorting layers rank before orders.
    ui::SortingLayers::Current().SetLayers({"Default", "Top"});
    // Top is listed after Default and so ranks above it, putting Low over High despite orders 0
    // and 5. Without override the nested canvas follows Low into that layer, and its own order 10
    // no longer counts.
    low->SetSortingLayerName("Top");
    liftedCanvas->SetOverrideSorting(false);
    EXPECT_EQ(names(), (std::vector<std::string>{"LiftedImg", "LowImg", "HighImg"}));
    (void)lowImg, (void)highImg, (void)liftedImg;
}

TEST_F(EventSystemTest, RaycastTargetGroupsAndRaycastersFilterHits) {
    auto* canvas = MakeCanvas();
    auto* back = MakeImage(canvas->gameObject(), "Back", {100, 100}, {100, 100});
    auto* front = MakeImage(canvas->gameObject(), "Front", {100, 100}, {100, 100});
    EXPECT_EQ(es.Raycast({100, 100}).gameObject.Get(), front->gameObject());
    // Front is the later sibling and so on top. Each switch below is turned back before the next,
    // so that one filter is tested at a time.
    front->raycastTarget = false;
    EXPECT_EQ(es.Raycast({100, 100}).gameObject.Get(), back->gameObject());
    front->raycastTarget = true;
    auto* group = front->gameObject()->AddComponent<ui::CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(es.Raycast({100, 100}).gameObject.Get(), back->gameObject());
    group->blocksRaycasts = true;
    auto* raycaster = canvas->gameObject()->AddComponent<ui::GraphicRaycaster>();
    raycaster->SetEnabled(false);
    EXPECT_FALSE(es.Raycast({100, 100}).isValid());
    raycaster->SetEnabled(true);
    front->gameObject()->SetActive(false);
    EXPECT_EQ(es.Raycast({100, 100}).gameObject.Get(), back->gameObject());
    EXPECT_FALSE(es.Raycast({300, 300}).isValid());
}

TEST_F(EventSystemTest, MasksClipHits) {
    auto* canvas = MakeCanvas();
    auto* viewport = uitest::MakeRect(canvas->gameObject(), "Viewport", {100, 100}, {100, 100});
    viewport->AddComponent<ui::RectMask>();
    // Row spans y 100 to 300 and the viewport 50 to 150, so y 120 is in both, while y 200 is in
    // Row but clipped.
    MakeImage(viewport, "Row", {50, 150}, {100, 200});  // reaches above the viewport
    EXPECT_TRUE(es.Raycast({100, 120}).isValid());
    EXPECT_FALSE(es.Raycast({100, 200}).isValid());
}

TEST_F(EventSystemTest, DestroyedWidgetMidGestureIsSafe) {
    auto* canvas = MakeCanvas();
    auto* img = MakeImage(canvas->gameObject(), "W", {100, 100}, {100, 100});
    Record(img->gameObject());
    es.InjectPointerDown({100, 100});
    es.InjectPointerMove({130, 100});
    // Flushed here so that the drag has begun before W is destroyed; the 30-unit move is long
    // enough to count as one.
    es.ProcessPending();
    GameObject::Destroy(img->gameObject());
    app.Step();
    es.InjectPointerMove({160, 100});
    es.InjectPointerUp({160, 100});
    es.ProcessPending();
    // With its target gone the drag ends unreported, but the release still clears the pressed
    // state.
    EXPECT_EQ(Only(log, ":enddrag").size(), 0u);
    EXPECT_FALSE(es.isPointerDown());
}

TEST_F(EventSystemTest, InjectedInputWaitsForThePointerPhaseAndEscapeIsTheBackKey) {
    auto* canvas = MakeCanvas();
    auto* img = MakeImage(canvas->gameObject(), "W", {100, 100}, {100, 100});
    auto* c = img->gameObject()->AddComponent<ClickOnly>();
    es.InjectPointerDown({100, 100});
    es.InjectPointerUp({100, 100});
    es.InjectKey(Key::Escape);
    // Injection only queues; the next Step delivers both the click and the key.
    EXPECT_EQ(c->clicks, 0);
    app.Step();
    EXPECT_EQ(c->clicks, 1);
    EXPECT_TRUE(es.backKeyDown());
    // The back key reads as down for one step, so this one clears it.
    app.Step();
    EXPECT_FALSE(es.backKeyDown());
}

TEST_F(EventSystemTest, ScrollGoesToTheNearestScrollHandler) {
    auto* canvas = MakeCanvas();
    auto* img = MakeImage(canvas->gameObject(), "W", {100, 100}, {100, 100});
    Record(img->gameObject());
    // A scroll carries its own position, so no move or press is needed first.
    es.InjectScroll({100, 100}, {0, 1});
    es.ProcessPending();
    EXPECT_EQ(Only(log, ":scroll"), std::vector<std::string>{"W:scroll"});
}

}  // namespace
