/*
 * Checks two places where components get their data: a label that takes its text from the
 * localization table, and trigger components whose fields are filled from a JSON template. Both
 * need setup in order. The table must be loaded before a label becomes active, and the trigger
 * types must be registered before a template that names them is used.
 */
#include <gtest/gtest.h>

#include "_Base/input/CustomEventTrigger.h"
#include "_Base/input/TriggerTypes.h"
#include "_Base/localization/Localization.h"
#include "engine/core/App.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"

using namespace BaseFramework;

namespace {

// Builds a label as a scene would load it. The object stays inactive while the component is added,
// so key is already set when activation lets it run. The placeholder shows afterwards whether the
// component wrote to the text at all.
engine::ui::Text* Label(const std::string& key) {
    auto* o = engine::GameObject::Create("Label");
    o->SetActive(false);
    auto* text = o->AddComponent<engine::ui::Text>();
    text->SetText("placeholder");
    o->AddComponent<LocalizotionText>()->key = key;
    o->SetActive(true);
    return text;
}

}  // namespace

TEST(LocalizotionText, ShowsTheTextOfItsKeyWhenCreated) {
    engine::App app;
    Localization::Init("key,cn,en\ntitle,标题,Title\n", "cn");
    EXPECT_EQ(Label("title")->text(), "标题");
    // A key the table lacks leaves the label empty; no key leaves it alone.
    EXPECT_EQ(Label("nope")->text(), "");
    // The surviving placeholder tells "not touched" apart from "set to an empty text" in the check
    // before.
    EXPECT_EQ(Label("")->text(), "placeholder");
}

TEST(TriggerTypes, TemplatesSetTheTriggersFields) {
    engine::App app;
    app.console().SetEcho(false);
    // Gives the template code the component names used in the JSON below.
    RegisterTriggerTypes();
    auto tpl = engine::resources::Template::Parse("Test/Slider", R"({
      "name": "Slider",
      "components": [{"type": "LimitDragMoveEventTrigger", "freezeY": true,
                      "barrierX": [-100, 100.5], "isLocalBarrier": false,
                      "enableDragMove": false}],
      "children": [{"name": "Knob",
                    "components": [{"type": "LongPressClickEventTrigger", "pressTriggerTime": 1.5,
                                    "needClickCount": 2, "maxClickDeltaTime": 4}]}]
    })");
    ASSERT_TRUE(tpl);
    engine::GameObject* root = tpl->Instantiate();
    ASSERT_TRUE(root);
    auto* limit = root->GetComponent<LimitDragMoveEventTrigger>();
    ASSERT_TRUE(limit);
    EXPECT_TRUE(limit->freezeY);
    // freezeX is absent from the JSON, so it keeps its default.
    EXPECT_FALSE(limit->freezeX);
    EXPECT_FALSE(limit->isLocalBarrier);
    EXPECT_FALSE(limit->enableDragMove);
    // The JSON mixes a whole number and a fraction. Both values are exact as floats, so comparing
    // for equality works.
    EXPECT_EQ(limit->barrierX, (std::vector<float>{-100, 100.5f}));
    auto* knob =
        root->transform().Find("Knob")->gameObject()->GetComponent<LongPressClickEventTrigger>();
    ASSERT_TRUE(knob);
    EXPECT_FLOAT_EQ(knob->pressTriggerTime, 1.5f);
    // The JSON name has no leading underscore, unlike the field it fills.
    EXPECT_EQ(knob->_needClickCount, 2);
    EXPECT_EQ(knob->_maxClickDeltaTime, 4);

    // A barrier list of the wrong shape fails the template instead of half-setting it.
    auto bad = engine::resources::Template::Parse("Test/Bad", R"({
      "name": "Bad", "components": [{"type": "LimitDragMoveEventTrigger", "barrierX": [0, "x"]}]
    })");
    // Failing at Parse or at Instantiate is accepted. The null check comes first, so Instantiate
    // is not called on a missing template.
    EXPECT_TRUE(!bad || !bad->Instantiate());
}
