// The committed pictures and sounds are what the game loads by name: every egg level, the bubble's
// rewards and each sound name must resolve, and the generators' output must pass the engine's own
// loaders without a single complaint (a bad frame or border is only logged there, not fatal).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Const.h"
#include "engine/audio/Audio.h"
#include "engine/core/App.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "support/TestKit.h"

using core::Const;

using engine::resources::Resources;

namespace {

const std::filesystem::path kAssets = std::filesystem::path(EGGIDLE_SOURCE_DIR) / "assets";

class ShippedArtTest : public ::testing::Test {
  protected:
    engine::App app;
    Resources& res = Resources::Current();
    void SetUp() override { res.SetRoot(kAssets); }
};

TEST_F(ShippedArtTest, AtlasesLoadCleanlyAndKeepTheirNineSliceBorders) {
    for (const char* name : {"MergeItem", "UI", "Background", "Loading"}) {
        SCOPED_TRACE(name);
        testkit::LogCapture log;
        auto atlas = res.LoadAtlas(std::string("SpriteAtlas/") + name);
        ASSERT_TRUE(atlas);
        EXPECT_TRUE(log.lines().empty()) << log.Joined();

        std::ifstream in(kAssets / "SpriteAtlas" / (std::string(name) + ".json"));
        const auto doc = nlohmann::json::parse(in);
        ASSERT_EQ(atlas->spriteCount(), doc["sprites"].size());
        for (const auto& e : doc["sprites"]) {
            auto sprite = atlas->GetSprite(e["name"].get<std::string>());
            ASSERT_TRUE(sprite) << e["name"];
            // the engine drops a border that leaves no middle; a dropped one would stretch corners
            EXPECT_EQ(sprite->hasBorder(), e.contains("border")) << e["name"];
        }
    }
}

TEST_F(ShippedArtTest, EveryEggLevelAndBubbleRewardResolves) {
    for (int lv = 1; lv <= 51; ++lv) {
        char frame[8];
        std::snprintf(frame, sizeof frame, "egg%02d", lv);
        auto egg = res.LoadSpriteRef(std::string("SpriteAtlas/MergeItem:") + frame);
        ASSERT_TRUE(egg) << frame;
        EXPECT_EQ(egg->rect.w, egg->rect.h) << frame;
    }
    for (const char* frame : {"bubble", "bubble_coin", "bubble_diamond", "egg_more", "egg_break"}) {
        EXPECT_TRUE(res.LoadSpriteRef(std::string("SpriteAtlas/MergeItem:") + frame)) << frame;
    }
    auto bg = res.LoadSpriteRef("SpriteAtlas/Background:bg_main");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->rect.w, 720);
    EXPECT_EQ(bg->rect.h, 1280);
}

TEST_F(ShippedArtTest, EverySoundNameDecodesWithASensibleLength) {
    // a real mixer on SDL's dummy driver decodes the clips without a sound card
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::audio::AudioSystem::Current().Open(/*silent=*/false);
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    if (engine::audio::AudioSystem::Current().silent()) GTEST_SKIP() << "no audio driver";
    const char* effects[] = {Const::Audio::SOUND_BUTTON_CLICK, Const::Audio::SOUND_CLIAM_REWARD,
                             Const::Audio::SOUND_EGG_BREAK,    Const::Audio::SOUND_EGG_MERGE,
                             Const::Audio::SOUND_EGG_NEWLEVEL, Const::Audio::SOUND_EGG_BUY};
    for (const char* name : effects) {
        auto clip = res.LoadAudioClip(std::string("Audio/") + name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->length(), 0.03) << name;
        EXPECT_LT(clip->length(), 3.0) << name;
    }
    auto music = res.LoadAudioClip(std::string("Audio/") + Const::Audio::MUSIC_BG);
    ASSERT_TRUE(music);
    EXPECT_GE(music->length(), 20.0);
    EXPECT_LE(music->length(), 40.0);
}

}  // namespace
