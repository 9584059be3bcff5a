// The settings drop-down: its switches' pictures and the players they mute.

#include <gtest/gtest.h>

#include "_Base/audio/AudioManager.h"
#include "game/rewards/RewardFixture.h"
#include "rewards/SettingPanel.h"
#include "session/records/PlayerData.h"

using session::PlayerData;
using session::SettingInfo;

using rewards::SettingPanel;

using BaseFramework::AudioManager;

namespace {

// Opens the settings drop-down in the main scene and checks that each switch agrees in the stored
// setting and the button's picture, and for music and sound in the player's mute state as well.
// SetUp finds the panel and taps its gear, so every test begins with the drop-down already open.
// The tests then tap switches and compare sprites by address against the panel's own on and off
// pictures. They count on all switches being on at the start.
class SettingPanelTest : public rewardtest::RewardFixture {
  protected:
    void SetUp() override {
        RewardFixture::SetUp();
        AudioManager::instance();
        app.Frames(2);
        panel = engine::GameObject::Find("SettingPanel")->GetComponent<SettingPanel>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use `panel`
        // without checking it again.
        ASSERT_TRUE(panel);
        Tap(panel->settingBtn.Get());
        app.Frames(2);
    }
    static const engine::Sprite* Picture(const engine::Handle<engine::ui::Button>& b) {
        return b->GetComponent<engine::ui::Image>()->sprite().get();
    }
    SettingPanel* panel = nullptr;
};

TEST_F(SettingPanelTest, TheGearOpensThePanelAndItsCloseButtonTakesItAway) {
    // The gear was tapped in SetUp; these two checks look at its result, and the close button must
    // then reverse both.
    EXPECT_TRUE(panel->content->activeSelf());
    EXPECT_FALSE(panel->settingBtn->gameObject()->activeSelf());
    Tap(panel->closeBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(panel->content->activeSelf());
    EXPECT_TRUE(panel->settingBtn->gameObject()->activeSelf());
}

TEST_F(SettingPanelTest, VibrationOffShowsItsOffPictureAndLeavesTheOthers) {
    Tap(panel->vibratorBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(PlayerData::settingInfo().isVibratorOn());
    EXPECT_EQ(Picture(panel->vibratorBtn), panel->vibratorOffSprite.get());
    EXPECT_EQ(Picture(panel->audioBtn), panel->audioOnSprite.get());
    EXPECT_EQ(Picture(panel->musicBtn), panel->musicOnSprite.get());
    // Vibration is the only switch tapped, so the sound setting must still be on, just as the
    // other two pictures are.
    EXPECT_TRUE(PlayerData::settingInfo().isSoundOn());
}

TEST_F(SettingPanelTest, MusicAndSoundSwitchesMuteTheirPlayersAndTwiceLeavesThemPlaying) {
    // Member pointers let one loop run the same steps for both switches. The player is a function,
    // so it is looked up when the loop asks for it and not when the table is built.
    struct Case {
        engine::Handle<engine::ui::Button> SettingPanel::*button;
        bool (SettingInfo::*on)() const;
        BaseFramework::AudioBase* (*player)();
        std::shared_ptr<engine::Sprite> SettingPanel::*onSprite;
        std::shared_ptr<engine::Sprite> SettingPanel::*offSprite;
    };
    // The casts give both lambdas the same return type, which their conversion to the plain
    // function pointer in Case requires.
    const Case cases[] = {
        {&SettingPanel::musicBtn, &SettingInfo::isMusicOn,
         [] { return static_cast<BaseFramework::AudioBase*>(AudioManager::audioMusic()); },
         &SettingPanel::musicOnSprite, &SettingPanel::musicOffSprite},
        {&SettingPanel::audioBtn, &SettingInfo::isSoundOn,
         [] { return static_cast<BaseFramework::AudioBase*>(AudioManager::audioSound()); },
         &SettingPanel::audioOnSprite, &SettingPanel::audioOffSprite}};
    for (const Case& c : cases) {
        auto& button = panel->*c.button;
        ASSERT_TRUE(c.player());
        EXPECT_FALSE(c.player()->mute());
        Tap(button.Get());
        app.Frames(2);
        // The inner parentheses are needed because a call binds tighter than `.*`.
        EXPECT_FALSE((PlayerData::settingInfo().*c.on)());
        EXPECT_TRUE(c.player()->mute());
        EXPECT_EQ(Picture(button), (panel->*c.offSprite).get());
        // The second tap must undo setting, mute and picture alike, which also hands the next case
        // an unmuted start.
        Tap(button.Get());
        app.Frames(2);
        EXPECT_TRUE((PlayerData::settingInfo().*c.on)());
        EXPECT_FALSE(c.player()->mute());
        EXPECT_EQ(Picture(button), (panel->*c.onSprite).get());
    }
}

}  // namespace
