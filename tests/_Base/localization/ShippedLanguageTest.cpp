/*
 * Checks that the shipped translation table reaches every place that shows text: lookups from
 * code, the engine's own Translate, and labels built from a template. Each test calls
 * Localization::Start first and builds the panel afterwards, because the labels are expected in
 * the chosen language as soon as they are instantiated. The Chinese text written in code and
 * templates doubles as the fallback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "_Base/localization/Localization.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/text/Translation.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "support/TestKit.h"

using BaseFramework::Localization;

namespace {

// A button label the table knows, one it does not, and one already set to shrink.
constexpr const char* kTemplate = R"({
  "name": "Panel",
  "children": [
    {"name": "Shop", "components": [{"type": "Text", "text": "商店", "fontSize": 30}]},
    {"name": "Free", "components": [{"type": "Text", "text": "LV1", "fontSize": 24}]},
    {"name": "Fit", "components": [{"type": "Text", "text": "一键购买", "fontSize": 30,
                                    "bestFit": true, "minFontSize": 20}]}]
})";

// Runs on the shipped assets folder. The application is a member, so it exists before the
// constructor body installs the UI and sets the resource root.
class ShippedLanguage : public ::testing::Test {
  protected:
    ShippedLanguage() : app(engine::AppConfig{.echoConsole = false}) {
        engine::ui::InstallUi(app);
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    }
    // The results of Find and GetComponent are not checked, so `name` must be a child of `root`
    // that has a Text.
    engine::ui::Text* Label(engine::GameObject* root, const char* name) {
        return root->transform().Find(name)->gameObject()->GetComponent<engine::ui::Text>();
    }
    // Returns null when the template cannot be parsed, hence the ASSERT_TRUE after each call.
    engine::GameObject* Build() {
        tpl = engine::resources::Template::Parse("Test/Panel", kTemplate);
        return tpl ? tpl->Instantiate() : nullptr;
    }
    engine::App app;
    std::shared_ptr<engine::resources::Template> tpl;
};

TEST_F(ShippedLanguage, EnglishReachesCodeTemplatesAndTheEngine) {
    ASSERT_TRUE(Localization::Start("en"));
    EXPECT_EQ(Localization::Text("board_full", "无空余位置"), "No free space");
    EXPECT_EQ(Localization::Text("no_such_key", "原文"), "原文");
    // The engine's lookup gives the table's text too, without naming Localization.
    EXPECT_EQ(engine::text::Translate("ad_tag", "广告"), "Ad");
    EXPECT_EQ(Localization::Text("notification_offline", ""),
              "Your coins are piling up!\nCome back and collect them");

    engine::GameObject* root = Build();
    ASSERT_TRUE(root);
    auto* shop = Label(root, "Shop");
    EXPECT_EQ(shop->text(), "Shop");
    // Laid out for Chinese: in English every template label may shrink, down to small print.
    EXPECT_TRUE(shop->bestFit());
    EXPECT_EQ(shop->minFontSize(), 12);
    EXPECT_EQ(Label(root, "Free")->text(), "LV1");
    // Shrinking does not depend on a translation: "LV1" keeps its text and may still shrink.
    EXPECT_TRUE(Label(root, "Free")->bestFit());
    auto* fit = Label(root, "Fit");
    EXPECT_EQ(fit->text(), "Quick Buy");
    EXPECT_EQ(fit->minFontSize(), 20);  // the template's own limit stands
}

TEST_F(ShippedLanguage, ChineseIsTheTemplatesAsWritten) {
    ASSERT_TRUE(Localization::Start("cn"));
    EXPECT_EQ(Localization::Text("board_full", "无空余位置"), "无空余位置");
    EXPECT_EQ(engine::text::Translate("ad_tag", "广告"), "广告");
    engine::GameObject* root = Build();
    ASSERT_TRUE(root);
    EXPECT_EQ(Label(root, "Shop")->text(), "商店");
    // In Chinese the label keeps the template's layout, without the shrinking that English turns
    // on.
    EXPECT_FALSE(Label(root, "Shop")->bestFit());
}

TEST_F(ShippedLanguage, AMissingTableLeavesEveryTextAsWritten) {
    testkit::TempDir empty;
    // Replaces the root set by the constructor with an empty folder, so Start finds no table and
    // returns false.
    engine::resources::Resources::Current().SetRoot(empty.path());
    testkit::LogCapture log;
    EXPECT_FALSE(Localization::Start("en"));
    EXPECT_TRUE(log.Has("no table localization/text"));
    EXPECT_EQ(Localization::Text("board_full", "无空余位置"), "无空余位置");
    engine::GameObject* root = Build();
    ASSERT_TRUE(root);
    EXPECT_EQ(Label(root, "Shop")->text(), "商店");
}

}  // namespace
