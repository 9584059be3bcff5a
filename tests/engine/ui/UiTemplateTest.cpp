/*
 * Builds UI objects from JSON templates and checks both that the result works and that bad input
 * is reported usefully. Text goes through Template::Parse and then Instantiate, and the resulting
 * objects are examined and tapped like any others. The fixture installs the UI and listens to the
 * console, gathering what is logged there so that failures can be matched against their messages.
 */
#include <gtest/gtest.h>

#include "engine/resources/Template.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "support/UiFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class UiTemplateTest : public ::testing::Test {
  protected:
    App app{uitest::QuietConfig()};
    std::vector<std::string> errors;
    void SetUp() override {
        InstallUi(app);
        // Keeps messages of any type other than plain Log, so warnings are collected along with
        // errors.
        app.console().AddListener([this](const std::string& m, const std::string&, LogType t) {
            if (t != LogType::Log) errors.push_back(m);
        });
    }
};

// The order of the fields in Ok matters to the test: pivot comes last, after the position and size
// it could disturb. The button's targetGraphic is given by object name and here refers to the
// object that carries the button itself.
constexpr const char* kDialog = R"({
  "name": "Dialog",
  "components": [{"type": "Canvas", "sortingOrder": 3}],
  "children": [
    {"name": "Ok",
     "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [100, 100],
              "sizeDelta": [120, 60], "pivot": [0, 0]},
     "components": [
       {"type": "Image", "color": "#FF8800"},
       {"type": "Button", "targetGraphic": "Ok", "interactable": true}],
     "children": [
       {"name": "Label", "rect": {"stretch": true},
        "components": [{"type": "Text", "text": "确定", "alignment": "MiddleCenter"}]}]}
  ]
})";

TEST_F(UiTemplateTest, TemplatesBuildWorkingWidgets) {
    auto t = resources::Template::Parse("Dialog", kDialog);
    ASSERT_TRUE(t) << (errors.empty() ? "" : errors.front());
    GameObject* root = t->Instantiate();
    ASSERT_NE(root, nullptr);
    auto* ok = root->transform().Find("Ok")->gameObject();
    // The pivot given after the position keeps the position: the corner sits at (100, 100).
    Rect r = RectTransform::Of(ok)->WorldRect();
    EXPECT_FLOAT_EQ(r.x, 100);
    EXPECT_FLOAT_EQ(r.y, 100);
    EXPECT_FLOAT_EQ(r.width, 120);
    auto* label = ok->transform().Find("Label")->gameObject();
    EXPECT_EQ(RectTransform::Of(label)->WorldRect(), r);
    EXPECT_EQ(label->GetComponent<Text>()->alignment(), TextAnchor::MiddleCenter);

    int clicks = 0;
    ok->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    app.Step();
    // The point lies inside the button, which covers x from 100 to 220 and y from 100 to 160. The
    // label is stretched over the same area, so the tap must count for the button whichever of the
    // two it meets first.
    uitest::Tap({150, 120});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTemplateTest, BadUiFieldsFailWithTheFieldNamed) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Four kinds of mistake: a reference to an object that does not exist, an unknown alignment
    // name, a string where a number belongs, and a field the component does not have.
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Button", "targetGraphic": "Nope"}]})",
         "Button.targetGraphic"},
        {R"({"name": "A", "components": [{"type": "Text", "alignment": "Sideways"}]})",
         "alignment"},
        {R"({"name": "A", "components": [{"type": "Image", "fillAmount": "full"}]})", "fillAmount"},
        {R"({"name": "A", "components": [{"type": "ScrollRect", "wobble": 1}]})",
         "ScrollRect.wobble"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Cleared for each case, so a message left from the previous one cannot satisfy the
        // checks.
        errors.clear();
        auto t = resources::Template::Parse("Bad", c.json);
        // A mistake may be refused while parsing or only while instantiating; both ways end in a
        // null object here.
        GameObject* made = t ? t->Instantiate() : nullptr;
        EXPECT_EQ(made, nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(c.mentions), std::string::npos) << errors.back();
        // The message must also carry the template's name, so that the faulty template can be
        // found from the log alone.
        EXPECT_NE(errors.back().find("Bad"), std::string::npos) << errors.back();
    }
}

}  // namespace
