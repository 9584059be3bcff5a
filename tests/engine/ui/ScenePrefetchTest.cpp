/*
 * Checks which glyphs a scene file asks for, and that prefetching leaves them made before the
 * scene is built. The first test hands parsed JSON straight to the request builder; the second
 * writes a real scene file, prefetches it, loads it and watches the glyph cache for growth.
 */
#include "engine/ui/ScenePrefetch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "support/TestKit.h"

using namespace engine;

namespace {

// Text, size and weight must all match one request. Order and further requests don't matter, so
// the builder may ask for more than a test names.
bool Has(const std::vector<text::GlyphRequest>& all, const std::u32string& text, int size,
         bool bold) {
    return std::any_of(all.begin(), all.end(), [&](const text::GlyphRequest& r) {
        return r.text == text && r.pixelSize == size && r.bold == bold;
    });
}

TEST(ScenePrefetch, TheGlyphsOfEveryTextInAFileAreAskedForAtTheirSizeAndWeight) {
    const auto doc = resources::Json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Image"},
            {"type": "Text", "text": "金<color=#FF0000>币</color> <b>12</b>", "fontSize": 40}],
         "children": [{"name": "B", "components": [{"type": "Text", "text": "<b>x</b>",
                                                    "bold": true, "richText": false}]}]},
        {"name": "C", "components": [{"type": "Text", "text": "默认"}, {"type": "Text"}]}]})");
    // A's string is cut at its tags: 金 and 币 stay regular, while 12 takes its weight from the b
    // tag. B is bold by its own field and has no fontSize, hence 28.
    const auto asked = ui::GlyphRequestsOf(doc);
    EXPECT_TRUE(Has(asked, U"金", 40, false));
    EXPECT_TRUE(Has(asked, U"币", 40, false)) << "the colour tag is no text";
    EXPECT_TRUE(Has(asked, U"12", 40, true));
    EXPECT_TRUE(Has(asked, U"0123456789.", 40, true)) << "a number's text changes";
    EXPECT_TRUE(Has(asked, U"<b>x</b>", 28, true)) << "without rich text the tags are shown";
    EXPECT_TRUE(Has(asked, U"默认", 28, false)) << "the widget's defaults";
    // A template file is one tree.
    const auto one = ui::GlyphRequestsOf(
        resources::Json::parse(R"({"name": "D", "components": [{"type": "Text", "text": "一"}]})"));
    EXPECT_TRUE(Has(one, U"一", 28, false));
}

TEST(ScenePrefetch, AScenePrefetchedIsBuiltFromItsShareWithItsGlyphsAlreadyMade) {
    App app;
    testkit::TempDir dir;
    resources::Resources::Current().SetRoot(dir.path());
    ui::InstallUi(app);
    resources::InstallSceneFileLoader();
    dir.Write("scenes/Demo.json", R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
        "components": [{"type": "Canvas"}], "children": [{"name": "Title", "rect": {"stretch": true},
        "components": [{"type": "Text", "text": "蛋蛋合成", "fontSize": 44}]}]}]})");
    // Nowhere has no file under the root: the call has to get past it without registering a scene
    // of that name.
    ui::PrefetchScenes({"Demo", "Nowhere"});
    EXPECT_FALSE(app.scenes().Has("Nowhere"));

    app.scenes().LoadScene("Demo");
    ASSERT_TRUE(GameObject::Find("Title"));
    auto& fonts = text::FontLibrary::Current();
    // The title's four characters hold 蛋 twice, so at least three glyphs exist. Asking again at
    // the same size, 44, must find them in the cache and leave the count alone.
    const size_t made = fonts.cachedGlyphCount();
    EXPECT_GE(made, 3u);  // 蛋 合 成
    fonts.GetGlyph(U'蛋', 44);
    fonts.GetGlyph(U'成', 44);
    EXPECT_EQ(fonts.cachedGlyphCount(), made) << "nothing made again on the main thread";
    for (const auto& step : app.startupTrace()->Steps()) {
        if (step.name == "font: find the file") {
            EXPECT_NE(step.thread, "main") << "the worker found the font";
        }
    }

    // Loaded again, the scene reads its file as before.
    app.scenes().LoadScene("Demo");
    EXPECT_TRUE(GameObject::Find("Title"));
}

}  // namespace
