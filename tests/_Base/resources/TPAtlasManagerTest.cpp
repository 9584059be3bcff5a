/*
 * Checks how sprites, atlases and loose textures are loaded, cached and unloaded. Sprites and
 * atlases come from the shipped assets, textures from small PNG files written to a temporary
 * folder, so each test first picks its resource root. Sprites and atlases have separate caches,
 * and the tests compare returned pointers, cache sizes and log lines to tell a cache hit from a
 * new load.
 */
#include "_Base/resources/TPAtlasManager.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/resources/Resources.h"
#include "support/TestKit.h"

using BaseFramework::TPAtlasManager;

namespace {

class TPAtlasManagerTest : public ::testing::Test {
  protected:
    engine::App app;
    testkit::TempDir dir;
    // Built directly for each test, so the caches start empty.
    TPAtlasManager atlases;

    void UseShippedAssets() {
        engine::resources::Resources::Current().SetRoot(EGGIDLE_SOURCE_DIR "/assets");
    }
    void UseTempAssets() { engine::resources::Resources::Current().SetRoot(dir.path()); }
};

TEST_F(TPAtlasManagerTest, SpriteOfTheShippedAtlasIsLoadedOnceAndShared) {
    UseShippedAssets();
    auto first = atlases.GetSprite("MergeItem", "egg01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "egg01");
    auto again = atlases.GetSprite("MergeItem", "egg01");
    EXPECT_EQ(again, first);
    EXPECT_EQ(atlases.mAtlasMapTable().size(), 1u);
    // The atlas table is keyed by the full resource path, with "SpriteAtlas/" put before the name
    // given to GetSprite.
    EXPECT_TRUE(atlases.mAtlasMapTable().Has("SpriteAtlas/MergeItem"));
    // Another sprite of the same atlas reuses the loaded atlas.
    EXPECT_NE(atlases.GetSprite("MergeItem", "egg07"), nullptr);
    EXPECT_EQ(atlases.mAtlasMapTable().size(), 1u);
}

TEST_F(TPAtlasManagerTest, MissingAtlasAndSpriteAreRememberedAsAbsent) {
    UseShippedAssets();
    testkit::LogCapture log;
    // Both failures are stored: the atlas as missing, and egg01 as a sprite that does not exist.
    // The sprite cache goes by sprite name alone, which decides the next look-up.
    EXPECT_EQ(atlases.GetSprite("Nope", "egg01"), nullptr);
    size_t linesAfterFirst = log.lines().size();
    EXPECT_GE(linesAfterFirst, 1u);  // the loader said the atlas is missing
    // The sprite name is now cached as absent, for every atlas.
    EXPECT_EQ(atlases.GetSprite("MergeItem", "egg01"), nullptr);
    // Another name of the missing atlas: no second load, no second log line.
    EXPECT_EQ(atlases.GetSprite("Nope", "egg02"), nullptr);
    EXPECT_EQ(log.lines().size(), linesAfterFirst);
    EXPECT_EQ(atlases.GetSprite("MergeItem", "no_such_sprite"), nullptr);
    // egg01, egg02 and no_such_sprite: absent sprites take up an entry as well.
    EXPECT_EQ(atlases.spriteCount(), 3u);
}

TEST_F(TPAtlasManagerTest, UnloadingKeepsSpritesAndComplainsAboutUnknownPaths) {
    UseShippedAssets();
    auto egg = atlases.GetSprite("MergeItem", "egg01");
    testkit::LogCapture log;
    // UnloadAtlas takes the full path, unlike GetSprite, and an unknown one is only logged.
    atlases.UnloadAtlas("SpriteAtlas/Unknown");
    EXPECT_EQ(log.Count({"can not find SpriteAtlas/Unknown to be unload"}), 1);
    atlases.UnloadAtlas("SpriteAtlas/MergeItem");
    EXPECT_EQ(atlases.mAtlasMapTable().size(), 0u);
    EXPECT_EQ(atlases.GetSprite("MergeItem", "egg01"), egg);  // sprite cache stays
    atlases.LoadAtlas("SpriteAtlas/MergeItem");
    atlases.LoadAtlas("SpriteAtlas/Background");
    atlases.UnloadAllAtlas();
    EXPECT_EQ(atlases.mAtlasMapTable().size(), 0u);
}

TEST_F(TPAtlasManagerTest, LooseTexturesByFolder) {
    UseTempAssets();
    ASSERT_TRUE(testkit::WritePng(dir / "icons/a.png", 2, 2, 0xff0000ff));
    ASSERT_TRUE(testkit::WritePng(dir / "icons/b.png", 3, 3, 0x00ff00ff));
    // A folder that exists but holds no textures.
    std::filesystem::create_directories(dir / "empty");
    testkit::LogCapture log;

    auto table = atlases.LoadTexture("icons");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), 2u);
    // The same table comes back, so a second load of a folder is answered from the cache.
    EXPECT_EQ(atlases.LoadTexture("icons"), table);
    // The folder name is lowered before the look-up.
    auto b = atlases.GetTexture("ICONS", "b");
    ASSERT_NE(b, nullptr);
    // The two images differ in size so that the width tells b from a.
    EXPECT_EQ(b->width(), 3);
    EXPECT_EQ(atlases.GetTexture("icons", "zzz"), nullptr);

    EXPECT_EQ(atlases.LoadTexture("empty"), nullptr);
    EXPECT_EQ(atlases.GetTexture("empty", "a"), nullptr);
    // One line for two requests: LoadTexture complains about the empty folder, and the GetTexture
    // after it adds nothing.
    EXPECT_EQ(log.Count({"can't load find atlas empty"}), 1);
    EXPECT_EQ(atlases.textureFolderCount(), 1u);  // nothing cached for the empty folder

    atlases.UnloadTexture("nothing");
    EXPECT_EQ(log.Count({"can not find nothing to be unload"}), 1);
    atlases.UnloadAllTexture();
    EXPECT_EQ(atlases.textureFolderCount(), 0u);
    // Unloading empties the table in place, so code that still holds a pointer to it sees no
    // textures.
    EXPECT_EQ(table->size(), 0u);
}

}  // namespace
