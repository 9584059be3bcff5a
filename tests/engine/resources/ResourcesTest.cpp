/*
 * Exercises loading assets by path: text, atlases, sprites, audio and deferred loads. The fixture
 * brings up an App and points Resources::Current() at a temporary folder, so a test writes its
 * files there and asks for them relative to that root. One test moves the root to the assets in
 * the source tree instead. Where a load should fail, the result is empty or null, and some tests
 * also count the log lines it leaves.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "support/TestKit.h"

using namespace engine;
using engine::resources::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: app exists before res looks up Resources::Current(),
    // and it is destroyed after dir.
    App app;
    testkit::TempDir dir;
    Resources& res = Resources::Current();
    void SetUp() override { res.SetRoot(dir.path()); }
};

TEST_F(ResourcesTest, TextResolvesWithoutExtensionAndMissingIsAbsent) {
    dir.Write("config/taskItem.csv", "a,b\n1,2\n");
    dir.Write("notes.txt", "hello");
    EXPECT_EQ(res.LoadText("config/taskItem").value_or(""), "a,b\n1,2\n");
    EXPECT_EQ(res.LoadText("notes").value_or(""), "hello");
    EXPECT_EQ(res.LoadText("notes.txt").value_or(""), "hello");
    testkit::LogCapture log;
    EXPECT_FALSE(res.LoadText("config/missing"));
    EXPECT_FALSE(res.LoadText("config"));  // a folder is not a text asset
    EXPECT_EQ(log.Count({"config/missing"}), 1);
}

TEST_F(ResourcesTest, PathsThatLeaveTheAssetsFolderAreRefused) {
    testkit::TempDir outside;
    outside.Write("secret.txt", "no");
    // Steps up from the root and down into the other folder. The extension is left off because
    // text lookups add it.
    const std::string rel = "../" + outside.path().filename().string() + "/secret";
    for (const std::string& p :
         {rel, outside.path().string() + "/secret", std::string("a\\..\\b"), std::string("")}) {
        EXPECT_FALSE(resources::IsSafeResourcePath(p)) << p;
        EXPECT_FALSE(res.LoadText(p)) << p;
    }
    // Two dots inside a name are no parent step; a plain search for ".." would refuse this path by
    // mistake.
    EXPECT_TRUE(resources::IsSafeResourcePath("Dialog/Shop..Dialog"));
}

TEST_F(ResourcesTest, AtlasLoadsOnceAndServesSpritesByRef) {
    ASSERT_TRUE(testkit::WritePng(dir / "SpriteAtlas/UI.png", 64, 32, 0x00ff00ff));
    dir.Write(
        "SpriteAtlas/UI.json",
        R"({"texture": "UI.png", "sprites": [{"name": "btn", "x": 0, "y": 0, "w": 32, "h": 32}]})");
    auto atlas = res.LoadAtlas("SpriteAtlas/UI");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(res.LoadAtlas("SpriteAtlas/UI"), atlas);
    auto btn = res.LoadSpriteRef("SpriteAtlas/UI:btn");
    ASSERT_TRUE(btn);
    EXPECT_EQ(btn, atlas->GetSprite("btn"));
    EXPECT_EQ(btn->texture->PixelAt(5, 5), 0x00ff00ffu);
    EXPECT_FALSE(res.LoadSpriteRef("SpriteAtlas/UI:nope"));
    EXPECT_TRUE(res.Unload("SpriteAtlas/UI"));
    // The test still holds the old atlas, so its address can't be reused: a different pointer
    // proves a new load.
    EXPECT_NE(res.LoadAtlas("SpriteAtlas/UI"), atlas);
}

TEST_F(ResourcesTest, AtlasNamingATextureOutsideItsFolderIsRefused) {
    ASSERT_TRUE(testkit::WritePng(dir / "x.png", 4, 4, 0xffffffff));
    // x.png exists under the root, so the refusal comes from the path leaving SpriteAtlas, not
    // from an absent file.
    dir.Write("SpriteAtlas/Evil.json", R"({"texture": "../x.png", "sprites": []})");
    testkit::LogCapture log;
    EXPECT_FALSE(res.LoadAtlas("SpriteAtlas/Evil"));
    EXPECT_EQ(log.Count({"SpriteAtlas/Evil"}), 1);
}

TEST_F(ResourcesTest, TheShippedEggAtlasLoads) {
    res.SetRoot(std::filesystem::path(EGGIDLE_SOURCE_DIR) / "assets");
    auto egg = res.LoadSpriteRef("SpriteAtlas/MergeItem:egg07");
    ASSERT_TRUE(egg);
    EXPECT_GT(egg->rect.w, 0);
}

TEST_F(ResourcesTest, AsyncLoadsFinishInALaterFrame) {
    dir.Write("a.txt", "later");
    auto text = res.LoadTextAsync("a");
    auto missing = res.LoadTextureAsync("nothing");
    EXPECT_FALSE(text->isDone());
    app.Step();
    ASSERT_TRUE(text->isDone());
    ASSERT_TRUE(text->asset);
    EXPECT_EQ(*text->asset, "later");
    // A failed load finishes too: callers must check asset as well as isDone().
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->asset);
}

TEST_F(ResourcesTest, AudioClipsLoadSilentlyWithTheirLength) {
    testkit::WriteWav(dir / "Audio/click.wav", 0.5);
    auto clip = res.LoadAudioClip("Audio/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "click");
    EXPECT_NEAR(clip->length(), 0.5, 0.01);
    EXPECT_EQ(res.LoadAudioClip("Audio/click"), clip);
    EXPECT_FALSE(res.LoadAudioClip("Audio/none"));
}

}  // namespace
