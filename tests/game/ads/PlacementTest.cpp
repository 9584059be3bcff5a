// The game's placements over the desktop ad network, in the main scene.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "ads/ADManager.h"
#include "ads/AdPlacements.h"
#include "core/shop/Offers.h"
#include "engine/services/settings/Settings.h"
#include "sdk/ads/AdNetwork.h"
#include "support/MainSceneFixture.h"

namespace {

class PlacementTest : public gametest::MainSceneFixture {
  protected:
    void BeforeSceneLoad() override {
        auto& s = engine::Settings::Current();
        s.Set("ads.reward", "945000001");
        s.Set("ads.interstitial", "945000002");
        s.Set("ads.feed", "945000003");
        PlayerData::counterInfo().userGuideStep = 6;
    }
    void SetUp() override {
        gametest::MainSceneFixture::SetUp();
        sdk::AdNetworkSettings n;
        n.failShare = 0;
        n.minDelay = n.maxDelay = 0;
        sdk::RegisterAdNetwork(n);
        StartAds();  // the start in the fixture found no network
    }
    bool Until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    /// The feed card when it sits inside the new-level dialog.
    static engine::GameObject* Card() {
        auto* d = BaseFramework::DialogManager::GetDialog<NewLevelItemDialog>();
        auto* card = engine::GameObject::Find(sdk::kFeedCard);
        return d && card && card->transform().IsChildOf(&d->transform()) ? card : nullptr;
    }
};

}  // namespace

// No feed ad is asked for at start: the first new-level dialog shows none, its close asks for
// one, and every later opening shows a card inside the dialog, gone when the dialog goes.
TEST_F(PlacementTest, TheNewLevelDialogShowsAFeedCardFromItsSecondOpeningOn) {
    using BaseFramework::DialogManager;
    ASSERT_TRUE(ADBridge::AdBridge::IsInited());
    ASSERT_TRUE(Until([] { return ADManager::IsCanShowAD(GameAdID::Reward()); }));
    DialogManager::Open<NewLevelItemDialog>();
    app.Frames(3);
    EXPECT_EQ(Card(), nullptr);
    DialogManager::Close<NewLevelItemDialog>();
    app.Frames(3);
    ASSERT_TRUE(Until([] { return ADManager::IsCanShowAD(GameAdID::Feed()); }));

    DialogManager::Open<NewLevelItemDialog>();
    app.Frames(3);
    ASSERT_NE(Card(), nullptr);
    DialogManager::Close<NewLevelItemDialog>();
    app.Frames(3);
    EXPECT_EQ(engine::GameObject::Find(sdk::kFeedCard), nullptr);
}
