/*
 * Drives the Gallery scene the way a user would, through injected pointer and text events, and
 * reads the result from the widgets. The fixture installs the UI, loads the scene and runs two
 * frames before a test body starts. Tests name widgets by their path under the Canvas object, turn
 * the path into a point on screen, and step the App so that the input takes effect.
 */
#include <gtest/gtest.h>

#include "engine/ui/DrawList.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "support/UiFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class GalleryTest : public ::testing::Test {
  protected:
    App app{uitest::QuietConfig()};
    input::EventSystem* es = nullptr;

    void SetUp() override {
        InstallUi(app);
        es = &input::EventSystem::Current();
        app.scenes().LoadScene("Gallery");
        app.Frames(2);
    }
    // Returns null both when there is no Canvas and when the path does not resolve, so a test can
    // report the missing path itself.
    GameObject* At(const std::string& path) {
        auto* canvas = GameObject::Find("Canvas");
        if (!canvas) return nullptr;
        Transform* t = canvas->transform().Find(path);
        return t ? t->gameObject() : nullptr;
    }
    std::string TextAt(const std::string& path) {
        auto* o = At(path);
        auto* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    // Needs a path that exists, since the result of At is used without a null check.
    Vec2 CenterOf(const std::string& path) {
        return RectTransform::Of(At(path))->WorldRect().center();
    }
    // Press and release are both injected before the single step, so a tap has to register even
    // when it begins and ends within one frame.
    void TapAt(Vec2 p) {
        es->InjectPointerDown(p);
        es->InjectPointerUp(p);
        app.Step();
    }
};

TEST_F(GalleryTest, EveryWidgetIsBuiltAndDrawn) {
    for (const char* path : {"Title", "ChineseText", "RichText", "Button", "ClickCount", "Bar/Fill",
                             "Options/Option1", "Options/Option3", "Switch", "Input", "Panel",
                             "Raw", "Egg", "Silhouette", "List", "ListScrollbar"})
        EXPECT_NE(At(path), nullptr) << path;
    DrawList list;
    BuildDrawList(list);
    EXPECT_GT(list.size(), 50u);
    // Options are laid out side by side, not stacked.
    EXPECT_LT(CenterOf("Options/Option1").x + 100, CenterOf("Options/Option2").x);
}

TEST_F(GalleryTest, ButtonToggleGroupAndInputRespondToThePointer) {
    TapAt(CenterOf("Button"));
    TapAt(CenterOf("Button"));
    EXPECT_EQ(TextAt("ClickCount"), "点击次数：2");

    TapAt(CenterOf("Options/Option3"));
    EXPECT_EQ(TextAt("Selection"), "已选择：选项三");
    EXPECT_FALSE(At("Options/Option1")->GetComponent<Toggle>()->isOn());
    EXPECT_TRUE(At("Options/Option3")->GetComponent<Toggle>()->isOn());

    TapAt(CenterOf("Input"));
    // The letter is dropped on entry, so 12a3 becomes 123 both in the field and in the echoed
    // label.
    es->InjectText("12a3");
    app.Step();
    EXPECT_EQ(At("Input")->GetComponent<InputField>()->text(), "123");
    EXPECT_EQ(TextAt("InputEcho"), "输入：123");
    EXPECT_FALSE(At("Input/Placeholder")->activeSelf());
}

TEST_F(GalleryTest, DraggingTheListScrollsAndRecyclesRows) {
    auto* lv = At("List")->GetComponent<ListView>();
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->itemCount(), 100);
    auto shownBefore = lv->shownIndices();
    ASSERT_FALSE(shownBefore.empty());
    EXPECT_EQ(shownBefore.front(), 0);
    int createdBefore = lv->createdCount();
    // Compared again after the drag: rows that scroll into view must reuse existing row objects,
    // not add to this count.
    EXPECT_LT(createdBefore, 15);  // a screenful, not a hundred

    Vec2 c = CenterOf("List");
    es->InjectPointerDown(c);
    for (int i = 1; i <= 10; ++i) {
        // Ten moves of 40 units add up to 400. The y axis points up, so the drag goes upwards and
        // brings later rows into view.
        es->InjectPointerMove({c.x, c.y + 40.0f * i});
        app.Step();
    }
    es->InjectPointerUp({c.x, c.y + 400});
    app.Frames(3);
    auto shownAfter = lv->shownIndices();
    ASSERT_FALSE(shownAfter.empty());
    EXPECT_GT(shownAfter.front(), 2);
    // Two extra rows are tolerated, as a scrolled list can show a partial row at both ends.
    EXPECT_LE(lv->createdCount(), createdBefore + 2);
}

}  // namespace
