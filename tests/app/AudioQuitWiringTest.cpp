#include "app/AudioQuitWiring.h"

#include <gtest/gtest.h>

#include "_Base/audio/AudioManager.h"
#include "_Base/native/AndroidNative.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"

using BaseFramework::AudioManager;

TEST(AudioQuitWiring, ThePlayersSwitchesMuteTheChannels) {
    engine::AppConfig quiet;
    quiet.echoConsole = false;
    engine::App app{quiet};
    PlayerData::settingInfo().SetSoundOn(false);
    app::WireAudioAndQuit();
    AudioManager::instance();
    app.Step();
    EXPECT_TRUE(AudioManager::audioSound()->mute());
    EXPECT_FALSE(AudioManager::audioMusic()->mute());

    PlayerData::settingInfo().SetMusicOn(false);
    EXPECT_TRUE(AudioManager::audioMusic()->mute());
    PlayerData::settingInfo().SetSoundOn(true);
    EXPECT_FALSE(AudioManager::audioSound()->mute());

    BaseFramework::QuitUtil::Quit();
    app.Advance(0.25);
    EXPECT_TRUE(app.quitRequested());
}
