// The shipped scenes carry the sound: every scene holds the audio manager with its two channels,
// the first one made lives on through scene changes, the main scene starts the music, a buy
// plays its effect, and the player's switches mute the channels.

#include <gtest/gtest.h>

#include "_Base/audio/AudioManager.h"
#include "_Base/dialogs/DataHub.h"
#include "app/AudioQuitWiring.h"
#include "core/shop/QuickBuyButton.h"
#include "support/MainScene.h"
#include "support/TestKit.h"

using session::PlayerData;

using core::QuickBuyButton;

namespace {

using BaseFramework::AudioManager;

engine::audio::AudioSource* SourceOf(BaseFramework::AudioBase* channel) {
    return channel ? channel->_audioSource.Get() : nullptr;
}

TEST(SceneAudio, EveryScenePlacesTheManagerAndTheFirstOneStays) {
    engine::App app{gametest::HeadlessConfig()};
    testkit::LogCapture log;
    ASSERT_TRUE(gametest::StartMainScene(app));  // readies the game, then enters Main
    AudioManager* first = AudioManager::TryInstance();
    for (const char* scene : {"Splash", "Loading", "Main"}) {
        app.scenes().LoadScene(scene);
        app.Frames(2);
        SCOPED_TRACE(scene);
        AudioManager* manager = AudioManager::TryInstance();
        ASSERT_NE(manager, nullptr);
        EXPECT_NE(SourceOf(AudioManager::audioSound()), nullptr);
        EXPECT_NE(SourceOf(AudioManager::audioMusic()), nullptr);
        size_t managers = 0;
        for (engine::Scene* loaded : app.scenes().loadedScenes())
            for (engine::GameObject* root : loaded->GetRootGameObjects())
                for (AudioManager* m : root->GetComponentsInChildren<AudioManager>(true))
                    if (!m->IsDestroying()) ++managers;
        EXPECT_EQ(managers, 1u);
        EXPECT_EQ(AudioManager::TryInstance(), first);
    }
    EXPECT_EQ(log.Count("channel under"), 0u);  // the scenes' own channels, none made up
}

TEST(SceneAudio, TheMainSceneSoundsAndTheSwitchesMuteIt) {
    engine::App app{gametest::HeadlessConfig()};
    ASSERT_TRUE(gametest::StartMainScene(app, [] { app::WireAudioAndQuit(); }));
    engine::audio::AudioSource* music = SourceOf(AudioManager::audioMusic());
    engine::audio::AudioSource* sound = SourceOf(AudioManager::audioSound());
    ASSERT_TRUE(music && sound);
    ASSERT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip->name(), "music_bg");
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->clip->streamed());

    auto* quickBuy = BaseFramework::DataHub::Get<QuickBuyButton>();
    ASSERT_NE(quickBuy, nullptr);
    quickBuy->OnClick();
    ASSERT_TRUE(sound->isPlaying());
    EXPECT_EQ(sound->clip->name(), "sound_egg_buy");
    EXPECT_TRUE(music->isPlaying());  // the effect plays over the music

    PlayerData::settingInfo().SetMusicOn(false);
    EXPECT_TRUE(music->mute());
    EXPECT_TRUE(music->isPlaying());  // muted, not stopped: switching on again resumes it
    PlayerData::settingInfo().SetSoundOn(false);
    EXPECT_TRUE(sound->mute());
    PlayerData::settingInfo().SetMusicOn(true);
    EXPECT_FALSE(music->mute());
}

}  // namespace
