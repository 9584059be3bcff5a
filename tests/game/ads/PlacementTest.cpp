// The game's placements over the desktop ad network, in the main scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "_Base/dialogs/DataHub.h"
#include "_Base/dialogs/DialogManager.h"
#include "ads/ADManager.h"
#include "ads/AdPlacements.h"
#include "core/shop/Offers.h"
#include "engine/services/settings/Settings.h"
#include "rewards/SmashEgg.h"
#include "sdk/ads/AdNetwork.h"
#include "session/GameManager.h"
#include "support/MainSceneFixture.h"

using session::GameManager;
using session::PlayerData;

using core::NewLevelItemDialog;

using rewards::SmashEggDialog;

using ADBridge::ADManager;
using ADBridge::GameAdID;
using ADBridge::RewardADNotify;
using ADBridge::StartAds;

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
        n.rewardSeconds = 2;
        sdk::RegisterAdNetwork(n);
        StartAds();  // the start in the fixture found no network
        app.console().AddListener(
            [this](const std::string& m, const std::string&, engine::LogType) {
                std::lock_guard lock(consoleLock);
                console.push_back(m);
            });
    }
    std::mutex consoleLock;
    std::vector<std::string> console;
    long Heard(const std::string& line) {
        std::lock_guard lock(consoleLock);
        return std::count_if(console.begin(), console.end(), [&](const std::string& m) {
            return m.find(line) != std::string::npos;
        });
    }
    static bool VideoReady() { return ADManager::IsCanShowAD(GameAdID::Reward()); }
    /// Presses the video overlay's close (skip) button: the network's own close report.
    static bool PressVideoClose() {
        auto* root = engine::GameObject::Find(sdk::kVideoOverlay);
        auto* close = root ? root->transform().Find("Close") : nullptr;
        if (!close) return false;
        close->gameObject()->GetComponent<engine::ui::Button>()->Press();
        return true;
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

// The app goes to the background while a reward video plays and the network's close report is
// lost: the game session hands the resume on to the ad bridge, whose check closes the video 0.1 s
// later, so the caller hears its skip and close and the next video is asked for.
TEST_F(PlacementTest, AResumeDuringAVideoClosesItWhenItsCloseReportWasLost) {
    GameManager::instance();
    ASSERT_TRUE(Until(VideoReady));
    std::vector<std::string> heard;
    auto notify = std::make_shared<RewardADNotify>();
    notify->onAdShow = [&] { heard.push_back("show"); };
    notify->onAdSkip = [&] { heard.push_back("skip"); };
    notify->onAdClose = [&] { heard.push_back("close"); };
    ASSERT_TRUE(ADManager::ShowAD(GameAdID::Reward(), notify));
    ASSERT_TRUE(Until([&] { return !heard.empty(); }));
    const int loads = sdk::AdNetworkCounters().loads.load();

    app.SetPaused(true);
    app.SetPaused(false);
    app.Advance(0.2);
    EXPECT_TRUE(Heard("Reward OnApplicationPause CloseAd"));
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "skip", "close"}));
    EXPECT_EQ(sdk::AdNetworkCounters().loads.load(), loads + 1) << "the next video is asked for";
}

// A video smash watched to its end and closed by the resume check starts the try; the network's
// late close of the same video reaches the placement as a second outcome, which must not take the
// paid try back (it once showed the try buttons again and let the dialog close mid-try).
TEST_F(PlacementTest, ALateSecondCloseOfAPaidVideoLeavesTheTryItPaidFor) {
    GameManager::instance();
    ASSERT_TRUE(Until(VideoReady));
    PlayerData::counterInfo().isVideoSmash = true;
    BaseFramework::DialogManager::Open<SmashEggDialog>();
    app.Frames(3);
    auto* smash = BaseFramework::DialogManager::GetDialog<SmashEggDialog>();
    ASSERT_TRUE(smash);
    smash->videoSmashBtn->Press();
    ASSERT_TRUE(Until([] { return engine::GameObject::Find(sdk::kVideoOverlay) != nullptr; }));
    app.Advance(2.2);  // watched to its end; the close report is lost
    // The network reports the end from its own thread, then the reward's verification: once
    // that is logged, the end has come through.
    ASSERT_TRUE(Until([&] { return Heard("Reward OnRewardVerify") == 1; }));
    app.SetPaused(true);
    app.SetPaused(false);
    app.Advance(0.2);
    ASSERT_TRUE(smash->isPrepareSmashing()) << "the paid try waits for the pick";

    ASSERT_TRUE(PressVideoClose());  // the network's late close of the same video
    ASSERT_TRUE(Until([&] { return Heard("Reward OnClose") == 2; }));
    app.Frames(5);
    EXPECT_TRUE(smash->isSmashing());
    EXPECT_TRUE(smash->isPrepareSmashing());
    EXPECT_FALSE(smash->freeSmashBtn->gameObject()->activeSelf());
    EXPECT_FALSE(smash->buySmashBtn->gameObject()->activeSelf());
}
