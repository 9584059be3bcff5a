/*
 * Feeds JSON command lines to Automation in this process and checks both the JSON reply and what
 * happened to the app. The fixture builds a small canvas and gives Automation two callbacks, one
 * that runs a frame and one that stands in for taking a screenshot. Since frames pass through the
 * first callback and the button counts its clicks, a test can tell a command that acted from one
 * that was refused.
 */
#include <gtest/gtest.h>

#include "engine/automation/Automation.h"
#include "engine/core/App.h"
#include "engine/input/EventSystem.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"

using namespace engine;
using automation::Automation;
using automation::Json;

namespace {

// Both anchors sit at the parent's bottom-left corner, so the position is measured from there and,
// with the pivot in the middle, gives the rectangle's centre. The parent must not be null.
GameObject* Rect(GameObject* parent, const std::string& name, Vec2 center, Vec2 size) {
    auto* o = GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<ui::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(center);
    return o;
}

// Gives the template test a component with an object reference to fill in; it has no behaviour of
// its own.
struct ShopProbe : Component {
    Handle<GameObject> buy;
};

/// A canvas with a button (bottom-left) and a label; counts clicks and frames.
class AutomationTest : public ::testing::Test {
  protected:
    App app{AppConfig{.echoConsole = false}};
    int clicks = 0;
    int frames = 0;
    // Declared after app so that it is destroyed first: its frame callback reaches app through the
    // fixture.
    std::unique_ptr<Automation> automation;
    GameObject* canvas = nullptr;

    void SetUp() override {
        ui::InstallUi(app);
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<ui::Canvas>();
        GameObject* btn = Rect(canvas, "Buy", {100, 100}, {120, 60});
        btn->AddComponent<ui::Image>();
        btn->AddComponent<ui::Button>()->onClick.AddListener([this] { ++clicks; });
        GameObject* label = Rect(canvas, "Label", {360, 640}, {300, 50});
        label->AddComponent<ui::Text>()->SetText("你好");
        automation = std::make_unique<Automation>(
            [this] {
                ++frames;
                app.Step();
            },
            [](const std::string& file) {
                // An empty string means the screenshot worked, and other text is the reason it
                // failed. The name "fail.png" lets a test choose the failure.
                return file == "fail.png" ? std::string("disk full") : std::string();
            });
    }
    // Json::parse throws on a malformed reply, so a reply that is not JSON fails the test by
    // itself.
    Json Run(const std::string& line) { return Json::parse(automation->HandleLine(line)); }
};

TEST_F(AutomationTest, TapByPathNameAndPointClicksThroughTheEventSystem) {
    Json a = Run(R"({"cmd": "tap", "target": {"path": "Canvas/Buy"}, "id": 7})");
    EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    // The id is the caller's own value and comes back unchanged, so a reply can be matched to its
    // command.
    EXPECT_EQ(a["id"], 7);
    EXPECT_EQ(a["hit"], "Canvas/Buy");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Run(R"({"cmd": "tap", "target": {"name": "Buy"}})")["ok"].get<bool>());
    // The button is 120 by 60 around (100, 100), so it covers x 40 to 160 and y 70 to 130. This
    // point is off centre but inside.
    EXPECT_TRUE(Run(R"({"cmd": "tap", "target": {"x": 60, "y": 80}})")["ok"].get<bool>());
    EXPECT_EQ(clicks, 3);
    // A point beside the button hits nothing and clicks nothing, but is still a valid tap.
    Json miss = Run(R"({"cmd": "tap", "target": {"x": 600, "y": 80}})");
    EXPECT_TRUE(miss["ok"].get<bool>());
    EXPECT_TRUE(miss["hit"].is_null());
    EXPECT_EQ(clicks, 3);
}

TEST_F(AutomationTest, ADragThatStartsOnTheButtonIsNotAClick) {
    // The drag ends at y 300, far above the button's top edge at 130, so the release does not land
    // on the button.
    Json a = Run(
        R"({"cmd": "drag", "from": {"path": "Canvas/Buy"}, "to": {"x": 100, "y": 300}, "steps": 5})");
    EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(frames, 7);  // press, five moves, release
}

TEST_F(AutomationTest, DumpAndFindDescribeObjects) {
    Json dump = Run(R"({"cmd": "dump"})");
    ASSERT_TRUE(dump["ok"].get<bool>());
    // Points into dump, which therefore has to outlive it unchanged.
    const Json* label = nullptr;
    for (const Json& e : dump["objects"])
        if (e["path"] == "Canvas/Label") label = &e;
    ASSERT_TRUE(label) << dump.dump();
    EXPECT_EQ((*label)["text"], "你好");
    // The rectangle is given by its lower corner and size: 360 - 300 / 2 = 210 and 640 - 50 / 2 =
    // 615.
    EXPECT_EQ((*label)["rect"], Json::parse("[210, 615, 300, 50]"));
    Json found = Run(R"({"cmd": "find", "target": {"path": "Canvas/Buy"}})");
    ASSERT_TRUE(found["ok"].get<bool>());
    EXPECT_EQ(found["object"]["interactable"], true);
    // Searching the printed list keeps the check free of the order and exact form of its entries.
    EXPECT_NE(found["object"]["components"].dump().find("Button"), std::string::npos);
    // Inactive objects are neither dumped nor found.
    GameObject::Find("Label")->SetActive(false);
    EXPECT_FALSE(Run(R"({"cmd": "find", "target": {"path": "Canvas/Label"}})")["ok"].get<bool>());
    EXPECT_EQ(Run(R"({"cmd": "dump"})")["objects"].dump().find("Label"), std::string::npos);
}

TEST_F(AutomationTest, FramesAndAdvanceMoveTheClock) {
    Json f = Run(R"({"cmd": "frames", "count": 4})");
    EXPECT_EQ(f["frame"], app.frameCount());
    EXPECT_EQ(frames, 4);
    Json a = Run(R"({"cmd": "advance", "seconds": 2})");
    ASSERT_TRUE(a["ok"].get<bool>());
    // The four frames before count too, at 1/60 s each, so the clock stands near 2.067 s.
    EXPECT_NEAR(app.clock().unscaledTime(), 2 + 4 / 60.0, 1e-6);
}

TEST_F(AutomationTest, PauseResumeAndTheWallClock) {
    // Records each pause message in order, so a repeated one would show up as an extra entry.
    struct Pauses : Component {
        std::vector<bool> seen;
        void OnApplicationPause(bool paused) override { seen.push_back(paused); }
    };
    auto* p = GameObject::Create("Pauses")->AddComponent<Pauses>();
    EXPECT_EQ(Run(R"({"cmd": "pause"})")["paused"], true);
    Run(R"({"cmd": "pause"})");  // already paused: no second message
    EXPECT_EQ(Run(R"({"cmd": "resume"})")["paused"], false);
    EXPECT_EQ(p->seen, (std::vector<bool>{true, false}));

    Json set = Run(R"({"cmd": "clock", "set": "2026-12-17T08:30:00Z"})");
    ASSERT_TRUE(set["ok"].get<bool>()) << set.dump();
    EXPECT_EQ(set["unixMs"], 1797496200000);
    EXPECT_EQ(app.clock().wallClockMs(), 1797496200000);
    // The shift is in seconds and the clock in milliseconds, so 7200 adds 7,200,000. The
    // comparison is exact: a wall clock that ran on between commands would break it.
    Run(R"({"cmd": "clock", "shift": 7200})");
    EXPECT_EQ(app.clock().wallClockMs(), 1797496200000 + 7'200'000);
    // 16:30 at +08:00 is 08:30 UTC, the same instant as the first set. This takes back the shift
    // and gives the bad commands below a known time to leave alone.
    Run(R"({"cmd": "clock", "set": "2026-12-17T16:30:00+08:00"})");
    EXPECT_EQ(app.clock().wallClockMs(), 1797496200000);
    // In turn: neither field, text that is no time, a number where text belongs, a shift too large
    // for 64-bit milliseconds, and both fields at once.
    for (const char* bad : {R"({"cmd": "clock"})", R"({"cmd": "clock", "set": "soon"})",
                            R"({"cmd": "clock", "set": 5})", R"({"cmd": "clock", "shift": 1e300})",
                            R"({"cmd": "clock", "set": "2026-12-17T08:30:00Z", "shift": 1})"}) {
        EXPECT_FALSE(Run(bad)["ok"].get<bool>()) << bad;
        EXPECT_EQ(app.clock().wallClockMs(), 1797496200000) << bad;
    }
}

TEST_F(AutomationTest, BadCommandsAnswerErrorsAndChangeNothing) {
    // The list mixes broken JSON, unknown commands, values missing, of the wrong type or out of
    // range, and targets that do not exist. The canvas has no input field, so `type` has nowhere
    // to put its text. The last line is well formed and fails only in the screenshot callback.
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"no": "cmd"})",
        R"({"cmd": "explode"})",
        R"({"cmd": "frames", "count": -1})",
        R"({"cmd": "frames", "count": 1.5})",
        R"({"cmd": "advance"})",
        R"({"cmd": "advance", "seconds": 1e300})",
        R"({"cmd": "tap"})",
        R"({"cmd": "tap", "target": {"path": "Canvas/Nope"}})",
        R"({"cmd": "tap", "target": {"ref": "Button.nothing"}})",
        R"({"cmd": "tap", "target": {"x": "left", "y": 3}})",
        R"({"cmd": "drag", "from": {"x": 1, "y": 1}, "to": {"x": 2, "y": 2}, "steps": 0})",
        R"({"cmd": "type", "text": "abc"})",
        R"({"cmd": "key", "key": "f13"})",
        R"({"cmd": "screenshot"})",
        R"({"cmd": "screenshot", "file": "fail.png"})",
    };
    for (const char* line : bad) {
        Json a = Run(line);
        EXPECT_FALSE(a["ok"].get<bool>()) << line;
        EXPECT_TRUE(a["error"].is_string()) << line;
    }
    // An id nested far deeper than any stack copes with, and the line a transport dropped for
    // its length: both get their one answer.
    const std::string deep =
        R"({"cmd": "frames", "id": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
    // This line is well-formed JSON, so it is the nesting that gets it refused; recursing once per
    // bracket could exhaust the stack.
    EXPECT_EQ(Run(deep)["error"], "not a JSON object");
    EXPECT_NE(Run("")["error"].get<std::string>().find("longer than"), std::string::npos);
    // Checked after the whole list, so not even the refused taps and drag ran a frame before
    // failing.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(clicks, 0);
    // Has to be false here, or the check after `quit` would prove nothing.
    EXPECT_FALSE(app.quitRequested());
    EXPECT_TRUE(Run(R"({"cmd": "quit"})")["ok"].get<bool>());
    EXPECT_TRUE(app.quitRequested());
}

TEST_F(AutomationTest, TargetsByTemplateBinding) {
    auto& reg = resources::TypeRegistry::Current();
    // The type may be registered already, so it is added only when absent.
    if (!reg.Has("RectTransform")) reg.Register<ui::RectTransform>("RectTransform");
    // Ties the template key buyBtn to the member buy; the target below uses the key, not the C++
    // name.
    reg.Register<ShopProbe>("Shop").ObjectRef("buyBtn", &ShopProbe::buy);
    auto tpl = resources::Template::Parse("Dialog/Shop", R"({"name": "Shop", "rect": {},
        "components": [{"type": "Shop", "buyBtn": {"path": "Pay"}}],
        "children": [{"name": "Pay", "rect": {}}]})");
    ASSERT_TRUE(tpl);
    ASSERT_TRUE(tpl->Instantiate(&canvas->transform()));
    // The target names a component type and one of its bound fields, so it finds the object
    // without knowing its path. Here the field leads to the child Pay.
    Json a = Run(R"({"cmd": "find", "target": {"ref": "Shop.buyBtn"}})");
    ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(a["object"]["path"], "Canvas/Shop/Pay");
}

}  // namespace
