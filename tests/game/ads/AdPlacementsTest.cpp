// The placements table and the video offer every reward offer uses.

#include <gtest/gtest.h>

#include "ads/AdPlacements.h"
#include "ads/VideoOffer.h"
#include "game/ads/AdFixture.h"
#include "game/ads/FakeAdBridge.h"

using ADBridge::ADManager;
using ADBridge::AdPlacement;
using ADBridge::GameAdID;
using ADBridge::ShowRewardVideo;
using ADBridge::SourceOf;
using ADBridge::UnitOf;
using ADBridge::VideoOffer;

namespace {

using adtest::AdFixture;

// The maker's analytics server reads the type numbers and sources: they are the worth table's.
TEST_F(AdFixture, EveryPlacementReportsItsWorthTypeWithTheUnitAndSourceOfItsKind) {
    struct Case {
        AdPlacement placement;
        int type;
        const char* unit;
        const char* source;
    } cases[] = {
        {AdPlacement::BubblePrize, 1, adtest::kReward, "bytedance_reward"},
        {AdPlacement::FlyPrize, 2, adtest::kReward, "bytedance_reward"},
        {AdPlacement::TaskPrize, 3, adtest::kReward, "bytedance_reward"},
        {AdPlacement::SpeedUp, 4, adtest::kReward, "bytedance_reward"},
        {AdPlacement::OfflineReward, 5, adtest::kReward, "bytedance_reward"},
        {AdPlacement::FreeUpgrade, 6, adtest::kReward, "bytedance_reward"},
        {AdPlacement::VideoMoney, 7, adtest::kReward, "bytedance_reward"},
        {AdPlacement::Smash, 9, adtest::kReward, "bytedance_reward"},
        {AdPlacement::Feed, 100, adtest::kFeed, "bytedance_feed"},
        {AdPlacement::Interstitial, 200, adtest::kInterstitial, "bytedance_interstitial"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.placement), c.type);
        EXPECT_EQ(UnitOf(c.placement).id(), c.unit) << c.type;
        EXPECT_STREQ(SourceOf(c.placement), c.source) << c.type;
    }
    // The login's reward unit is the one every video placement reports from then on.
    GameAdID::SetReward("945000099");
    EXPECT_EQ(UnitOf(AdPlacement::Smash).id(), "945000099");
}

TEST_F(AdFixture, AVideoOfferFollowsVideosOnlyWhileItIsUpAndLeavesNoListenerBehind) {
    auto ads = adtest::FakeAdBridge::Install();
    auto* button = engine::GameObject::Create("Video")->AddComponent<engine::ui::Button>();
    const size_t before = ADManager::onRewardADChange().listenerCount();
    {
        VideoOffer offer;
        offer.Start(button);
        EXPECT_FALSE(button->interactable());
        ads->SetRewardReady(true);
        EXPECT_TRUE(button->interactable());
        offer.Stop();
        ads->SetRewardReady(false);
        EXPECT_TRUE(button->interactable());  // no longer followed
        EXPECT_EQ(ADManager::onRewardADChange().listenerCount(), before);

        offer.Start(button);  // shown again: set at once, followed again
        EXPECT_FALSE(button->interactable());
    }
    // An offer that goes away without a Stop takes its listener with it.
    EXPECT_EQ(ADManager::onRewardADChange().listenerCount(), before);

    // A button that dies before its offer is simply not set any more.
    VideoOffer offer;
    offer.Start(button);
    engine::GameObject::Destroy(button->gameObject());
    app.Step();
    ads->SetRewardReady(true);
}

TEST_F(AdFixture, NoRewardVideoIsAskedForWhenNoneCanBeShown) {
    auto ads = adtest::FakeAdBridge::Install();
    int rewards = 0;
    EXPECT_FALSE(ShowRewardVideo({[&] { ++rewards; }, {}, {}}));
    EXPECT_EQ(ads->rewardShows, 0);
    ads->rewardReady = true;
    EXPECT_TRUE(ShowRewardVideo({[&] { ++rewards; }, {}, {}}));
    EXPECT_EQ(ads->rewardShows, 1);
    ads->video.onAdReward();
    ads->video.onAdClose();
    ads->video.onAdClose();  // the network's late second close
    EXPECT_EQ(rewards, 1);
}

}  // namespace
