/*
 * Tests what app::WireAudioAndQuit connects: the player's sound and music switches to the audio
 * channels, and quitting to a last save that includes the network time. Quit does its saving
 * within the call, but the application's quit request follows a moment later, so the tests check
 * the stored data first and then advance the clock. Each test has its own quiet application.
 */
#include "app/AudioQuitWiring.h"

#include <gtest/gtest.h>

#include "_Base/audio/AudioManager.h"
#include "_Base/native/AndroidNative.h"
#include "engine/core/App.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"
#include "session/time/TimeUtil.h"

using session::PlayerData;
using session::PlayerPrefsUtil;
using session::TimeInfo;
using session::TimeUtil;

using core::UserInfo;

using BaseFramework::AudioManager;

TEST(AudioQuitWiring, ThePlayersSwitchesMuteTheChannels) {
    engine::AppConfig quiet;
    quiet.echoConsole = false;
    engine::App app{quiet};
    // Switched off before the wiring, so this covers the stored state being applied at the start;
    // the switches further down cover later changes.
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
    // The quit request comes after a short delay, so the clock has to move before it can be seen.
    app.Advance(0.25);
    EXPECT_TRUE(app.quitRequested());
}

TEST(AudioQuitWiring, QuitStoresTheNetworkTimeAsTheLastQuitTimeBeforeTheAppEnds) {
    engine::AppConfig quiet;
    quiet.echoConsole = false;
    engine::App app{quiet};
    app::WireAudioAndQuit();
    const engine::DateTime login =
        *engine::DateTime::FromParts(2026, 12, 17, 16, 30, 0, 0, engine::DateTimeKind::Local);
    // With a stamp present the time is delivered within the call, without a fetch, so Quit can
    // store it at once.
    TimeUtil::SetNetTime(login);
    app.Advance(90);  // the network time runs on the app clock from the stamp

    BaseFramework::QuitUtil::Quit();
    EXPECT_FALSE(app.quitRequested());
    // 16:30:00 plus the 90 seconds advanced gives 16:31:30, the text searched for below.
    EXPECT_EQ(PlayerData::timeInfo().lastQuitNetTime, login.AddSeconds(90));
    // Stored, not only set: the text in the store carries it before the app ends.
    const std::string stored = PlayerPrefsUtil::Load(TimeInfo::kKey, "");
    EXPECT_NE(stored.find("2026-12-17T16:31:30"), std::string::npos) << stored;
    app.Advance(0.25);
    EXPECT_TRUE(app.quitRequested());
}

TEST(AudioQuitWiring, WithoutNetworkTimeQuitStillSavesAndEndsKeepingTheOldQuitTime) {
    engine::AppConfig quiet;
    quiet.echoConsole = false;
    engine::App app{quiet};
    app::WireAudioAndQuit();
    TimeUtil::SetWebTimeUrl("http://127.0.0.1:1/");  // nothing listens: the fetch fails
    PlayerData::userInfo().AddCoin(25, "");
    BaseFramework::QuitUtil::Quit();
    // 225 is the 200 a new player starts with plus the 25 added above.
    EXPECT_NE(PlayerPrefsUtil::Load(UserInfo::kKey, "").find("\"coin\":225"), std::string::npos);
    app.Advance(0.25);
    EXPECT_TRUE(app.quitRequested());
    // The minimum date-time is the value from before the quit: without a network time nothing is
    // written over it.
    EXPECT_EQ(PlayerData::timeInfo().lastQuitNetTime, engine::DateTime::MinValue());
}
