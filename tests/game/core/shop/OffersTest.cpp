// The speed-up, the free-upgrade and new-level offers, and the flying egg, played by taps on the
// main scene with the virtual clock.

#include <gtest/gtest.h>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "core/shop/FlyEgg.h"
#include "core/shop/Offers.h"
#include "core/shop/SpeedUp.h"
#include "engine/core/GameObject.h"
#include "game/ads/FakeAdBridge.h"
#include "game/core/shop/ShopFixture.h"
#include "rewards/panels/CurrencyPanels.h"

using session::PlayerData;

using core::ConfigManager;
using core::Const;
using core::EggButton;
using core::FlyEgg;
using core::FreeVideoUpgradeDialog;
using core::Global;
using core::MergeContent;
using core::NewLevelItemDialog;
using core::NumFormatUtil;
using core::SpeedUpButton;
using core::SpeedUpDialog;
using core::UpwardCalls;
using core::ValueHelper;

using rewards::MoneyPanel;

using cash::CashServerHelper;

using ADBridge::RewardVideoNotify;

using BaseFramework::DataHub;
using BaseFramework::DialogManager;
using BaseFramework::EventHandler;
using BaseFramework::EventManager;

namespace {

// Turns what the scene announces into plain counters, so a test can assert that something happened
// exactly once or not at all. The base fixture supplies the running app, the taps and the list of
// captured purchase requests, which a test answers or fails by index.
class OffersTest : public shoptest::ShopFixture {
  protected:
    // A complete speed-up adds two: one when it starts and one when it runs out.
    int speedUpEvents = 0;
    int interstitials = 0;
    // Overwritten by each video asked for. No reward comes by itself: a test calls onAdReward on
    // it when the video should count as watched.
    RewardVideoNotify video;
    int videos = 0;
    // Stays null until VideosAvailable is called, and without that call the video button of the
    // speed-up offer cannot be pressed.
    std::shared_ptr<adtest::FakeAdBridge> ads;

    void SetUp() override {
        ShopFixture::SetUp();
        // The handler captures this, so TearDown has to take it out before the counters are
        // destroyed.
        EventManager::AddEvent(
            Const::EventKey::ON_SPEEDUP_CHANGE,
            EventHandler<void>::Bind(this, __LINE__, [this] { ++speedUpEvents; }));
        UpwardCalls::Current().showInterstitial = [this] { ++interstitials; };
    }
    // A speed-up still running ends when the scene goes, after this fixture's members.
    void TearDown() override {
        EventManager::RemoveEvent(Const::EventKey::ON_SPEEDUP_CHANGE);
        UpwardCalls::Current().showInterstitial = nullptr;
    }
    /// Reward videos can be shown from now on; the last one asked for is kept in `video`.
    void VideosAvailable() {
        if (!ads) ads = adtest::FakeAdBridge::Install();
        // Keeps the notification instead of acting on it, so a test can look at the state between
        // the tap and the reward.
        ads->onVideo = [this](RewardVideoNotify n) {
            ++videos;
            video = std::move(n);
        };
        ads->SetRewardReady(true);
    }
    SpeedUpButton* speedUp() { return DataHub::Get<SpeedUpButton>(); }
    // Looks the button up anew on each call and lets two frames pass before fetching the dialog.
    // While a speed-up runs the tap opens nothing, so a test that wants the offer again must first
    // let the time run out.
    SpeedUpDialog* OpenSpeedUp() {
        Tap(speedUp());
        app.Frames(2);
        return DialogManager::GetDialog<SpeedUpDialog>();
    }
    // One count is shared by the speed-up offer and the free-upgrade offer: closing either one
    // raises it, and choosing the video in either one sets it back to 0.
    int Refused() { return PlayerData::counterInfo().refuseRewardTime(); }
};

TEST_F(OffersTest, ABoughtSpeedUpShows59AndEndsAfter59Seconds) {
    auto& user = PlayerData::userInfo();
    // Exactly the price, the smallest balance that enables the buy button; the next test takes one
    // diamond less.
    user.diamond = Const::Value::SPEEDUP_COST_DIAMOND;
    // The money panel shows the income doubled while the speed-up runs (the stations earn twice
    // as often), and the plain income before and after.
    auto* moneyObject = engine::GameObject::Find("MoneyPanel");
    ASSERT_TRUE(moneyObject);
    auto* money = moneyObject->GetComponent<MoneyPanel>();
    ASSERT_TRUE(money);
    const double earn = ValueHelper::earnMoneyPerSecond();
    ASSERT_GT(earn, 0);
    const std::string plainIncome = NumFormatUtil::BigNumToString(earn) + "/秒";
    const std::string doubledIncome = NumFormatUtil::BigNumToString(earn * 2) + "/秒";
    // Shortened number texts could hide the doubling. If both came out the same, the income checks
    // below would prove nothing.
    ASSERT_NE(plainIncome, doubledIncome);
    EXPECT_EQ(money->moneyEarnText->text(), plainIncome);

    SpeedUpDialog* dialog = OpenSpeedUp();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->buyBtn->interactable());
    EXPECT_FALSE(dialog->videoBtn->interactable());  // no reward video to show
    Tap(dialog->buyBtn.Get());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].amount, Const::Value::SPEEDUP_COST_DIAMOND);
    EXPECT_EQ(requests[0].type, CashServerHelper::CONSUME_SPEEDUP);
    // Sending the request starts nothing; the speed-up waits for the server's answer.
    EXPECT_FALSE(Global::isSpeedUp());
    // Answers request 0 with code 0 (success), a diamond balance of 0 and a red envelope balance
    // of 7. Both balances are checked further down.
    Answer(0, 0, 0, 7);
    // A single step, so the countdown is still read at its first value, 59.
    app.Step();

    SpeedUpButton* button = speedUp();
    EXPECT_FALSE(DialogManager::IsDialogShowing<SpeedUpDialog>());
    EXPECT_EQ(button->leftTimeText->text(), "59");
    EXPECT_TRUE(Global::isSpeedUp());
    EXPECT_TRUE(button->upingPanel->activeSelf());
    EXPECT_FALSE(button->normalPanel->activeSelf());
    EXPECT_EQ(speedUpEvents, 1);
    ASSERT_TRUE(button->coinEffect);
    EXPECT_TRUE(button->coinEffect->activeSelf());
    EXPECT_EQ(user.diamond, 0);
    EXPECT_EQ(user.redEnvelope, 7);
    EXPECT_EQ(money->moneyEarnText->text(), doubledIncome);

    // A tap while it runs opens nothing, so speed-ups never stack.
    user.diamond = 1000;
    // With 1000 diamonds in hand, a lack of diamonds cannot be the reason that no dialog opens.
    Tap(button);
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<SpeedUpDialog>());

    // 59 - 58 leaves 1 on the button with the speed-up still on; the one further second brings 0,
    // and the panels, the effect and the income go back together.
    app.Advance(58);
    EXPECT_EQ(button->leftTimeText->text(), "1");
    EXPECT_TRUE(Global::isSpeedUp());
    app.Advance(1.0);
    EXPECT_EQ(button->leftTimeText->text(), "0");
    EXPECT_FALSE(Global::isSpeedUp());
    EXPECT_TRUE(button->normalPanel->activeSelf());
    EXPECT_FALSE(button->upingPanel->activeSelf());
    EXPECT_EQ(speedUpEvents, 2);
    EXPECT_FALSE(button->coinEffect->activeSelf());
    EXPECT_EQ(money->moneyEarnText->text(), plainIncome);
    // Time after the end must not raise the change event again, so the count stays at 2.
    app.Advance(5);
    EXPECT_EQ(speedUpEvents, 2);
}

TEST_F(OffersTest, TheSpeedUpOfferNeeds300DiamondsAndAFailedBuyStartsNothing) {
    auto& user = PlayerData::userInfo();
    user.diamond = Const::Value::SPEEDUP_COST_DIAMOND - 1;
    SpeedUpDialog* dialog = OpenSpeedUp();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->buyBtn->interactable());
    // The tap on the disabled button is made anyway, to show that it sends no request.
    Tap(dialog->buyBtn.Get());
    EXPECT_TRUE(requests.empty());

    // Closing is a refused offer.
    Tap(dialog->closeBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<SpeedUpDialog>());
    EXPECT_EQ(Refused(), 1);

    user.diamond = 1000;
    dialog = OpenSpeedUp();
    ASSERT_TRUE(dialog->buyBtn->interactable());
    Tap(dialog->buyBtn.Get());
    Tap(dialog->buyBtn.Get());  // one request at a time
    ASSERT_EQ(requests.size(), 1u);
    // Fails the request without any answer, so the speed-up must not start and the balance must
    // stay at 1000.
    Fail(0);
    app.Frames(2);
    EXPECT_FALSE(Global::isSpeedUp());
    EXPECT_EQ(speedUpEvents, 0);
    EXPECT_EQ(user.diamond, 1000);
    ASSERT_TRUE(NetworkError());
    Tap(NetworkError()->cancelBtn.Get());  // its cancel closes the offer too
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<SpeedUpDialog>());
}

// The server may have taken the diamonds of a purchase whose answer was lost: buying again is
// the same purchase (its key again), so it is paid and given once. Any answer ends it.
TEST_F(OffersTest, BuyingAgainAfterALostAnswerIsTheSamePurchase) {
    auto& user = PlayerData::userInfo();
    user.diamond = 1000;
    Tap(OpenSpeedUp()->buyBtn.Get());
    ASSERT_EQ(requests.size(), 1u);
    Fail(0);
    app.Frames(2);
    ASSERT_TRUE(NetworkError());
    Tap(NetworkError()->cancelBtn.Get());  // the offer closes with it
    app.Frames(2);

    Tap(OpenSpeedUp()->buyBtn.Get());
    ASSERT_EQ(requests.size(), 2u);
    // Two empty keys would also compare equal, so the key has to be shown to exist before the
    // comparison means anything.
    EXPECT_FALSE(requests[0].key.empty());
    EXPECT_EQ(requests[1].key, requests[0].key);
    // Answers the second request, index 1; the first one never got an answer.
    Answer(1, 0, 700);
    app.Frames(2);
    EXPECT_TRUE(Global::isSpeedUp());
    EXPECT_EQ(user.diamond, 700);

    // 61 seconds outlast the 59 of the bought speed-up. Sooner, the tap would open no dialog to
    // buy from.
    app.Advance(61);
    Tap(OpenSpeedUp()->buyBtn.Get());
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].key, requests[1].key);
}

TEST_F(OffersTest, AWatchedSpeedUpVideoRuns199Seconds) {
    VideosAvailable();
    // Starts from 3 so that the reset is visible. The count is 0 right after the tap on the video
    // button, before any reward has come.
    PlayerData::counterInfo().SetRefuseRewardTime(3);
    SpeedUpDialog* dialog = OpenSpeedUp();
    ASSERT_TRUE(dialog->videoBtn->interactable());
    Tap(dialog->videoBtn.Get());
    EXPECT_EQ(Refused(), 0);
    ASSERT_EQ(videos, 1);
    video.onAdReward();
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<SpeedUpDialog>());
    EXPECT_EQ(speedUp()->leftTimeText->text(), "199");
    EXPECT_EQ(Refused(), 0);  // the reward closes without counting a refusal
}

TEST_F(OffersTest, FiveRefusedUpgradesShowOneInterstitialAndWatchingResetsTheCount) {
    VideosAvailable();
    SetBoard({6, 1});
    auto open = [this] {
        // Offers the egg at station 0, which SetBoard has just given level 6.
        UpwardCalls::Current().openFreeUpgrade(0, 6);
        app.Frames(2);
        return DialogManager::GetDialog<FreeVideoUpgradeDialog>();
    };
    FreeVideoUpgradeDialog* d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->eggLV1->text(), "LV6");
    EXPECT_EQ(d->eggLV2->text(), "LV7");
    // The config rows count from 0, so level 6 is row 5 and level 7 is row 6, whereas
    // GetMergeSprite takes the level itself.
    EXPECT_EQ(d->eggName1->text(), ConfigManager::GetUpGradeItemCall(5)->name);
    EXPECT_EQ(d->eggName2->text(), ConfigManager::GetUpGradeItemCall(6)->name);
    EXPECT_EQ(d->eggImg2->sprite(), MergeContent::GetMergeSprite(7));

    for (int i = 1; i <= 5; ++i) {
        Tap(open()->closeBtn.Get());
        app.Frames(2);
        // The fifth refusal shows the interstitial and starts the count over: after refusals 1 to
        // 5 it reads 1, 2, 3, 4, 0.
        EXPECT_EQ(interstitials, i == 5 ? 1 : 0) << i;
        EXPECT_EQ(Refused(), i % 5) << i;
    }

    // Two refusals, then a watch: the count is back at 0 and the egg goes up one level.
    Tap(open()->closeBtn.Get());
    Tap(open()->closeBtn.Get());
    ASSERT_EQ(Refused(), 2);
    // A negative start value shows whether the event arrived at all.
    double earn = -1;
    EventManager::AddEvent(Const::EventKey::ON_EARN_CHANGE,
                           EventHandler<double>::Bind(this, __LINE__, [&](double e) { earn = e; }));
    // Choosing the video closes the dialog and clears the refusals at once; the egg rises only
    // after the reward below.
    Tap(open()->videoBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<FreeVideoUpgradeDialog>());
    EXPECT_EQ(Refused(), 0);
    ASSERT_EQ(videos, 1);
    video.onAdReward();
    app.Advance(0.5);
    // The level is checked on the scene's station and in the player data, because both have to
    // change together.
    EXPECT_EQ(Station(0)->lv(), 7);
    EXPECT_EQ(PlayerData::userInfo().stationLv[0], 7);
    EXPECT_DOUBLE_EQ(earn, ValueHelper::RefreshAllEarns());
    // Still the one from the fifth refusal: the two later ones were cleared by the watch before
    // they could add up to five.
    EXPECT_EQ(interstitials, 1);
}

TEST_F(OffersTest, EveryNewHighestLevelGreetsWithOneFreeSmashTry) {
    // Step 6 counts as a finished guide, as in the flying egg tests.
    PlayerData::counterInfo().userGuideStep = 6;
    int freeChanges = 0, smashOpened = 0;
    EventManager::AddEvent(Const::EventKey::ON_SMASH_FREE_CHANGE,
                           EventHandler<void>::Bind(this, __LINE__, [&] { ++freeChanges; }));
    UpwardCalls::Current().openSmashEgg = [&] { ++smashOpened; };
    SetBoard({1, 1});
    // Dropping one level 1 egg on the other makes a level 2, the new highest, and that brings up
    // the dialog.
    DragStation(0, 1);
    app.Frames(2);
    auto* d = DialogManager::GetDialog<NewLevelItemDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lvText->text(), "LV2");
    EXPECT_EQ(d->eggImg->sprite(), MergeContent::GetMergeSprite(2));
    // The free try is already granted when the dialog appears, before the claim button is tapped.
    EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);
    EXPECT_EQ(freeChanges, 1);
    Tap(d->claimBtn.Get());
    app.Frames(2);
    EXPECT_EQ(smashOpened, 1);
    EXPECT_FALSE(DialogManager::IsDialogShowing<NewLevelItemDialog>());

    app.Advance(0.5);
    SetBoard({2, 2});
    DragStation(0, 1);
    app.Frames(2);
    d = DialogManager::GetDialog<NewLevelItemDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lvText->text(), "LV3");
    // Claiming only called the replaced openSmashEgg, which spends nothing, so the first try is
    // still there and the second makes 2.
    EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 2);
    EXPECT_EQ(freeChanges, 2);
}

class FlyEggTest : public OffersTest {
  protected:
    // Gives null when the scene has no such object, so tests assert the result before using it.
    FlyEgg* egg() {
        auto* go = engine::GameObject::Find("FlyEgg");
        return go ? go->GetComponent<FlyEgg>() : nullptr;
    }
};

TEST_F(FlyEggTest, FliesOnceAMinuteOnlyAfterTheGuideAndBelowTheDailyCap) {
    FlyEgg* e = egg();
    ASSERT_TRUE(e);
    const engine::Vec3 origin = e->_originPos;
    // The flight ends at the mirror image of its start, on the other side of the screen's centre.
    EXPECT_FLOAT_EQ(e->_aimPos.x, -origin.x);
    auto& counter = PlayerData::counterInfo();
    app.Advance(61);
    EXPECT_FALSE(e->isFlying());   // guide unfinished
    EXPECT_FALSE(e->isShaking());  // waiting beside the screen, it keeps the frame loop idle

    counter.userGuideStep = 6;
    counter.bubbleProductToday = Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND;
    // The minute timer keeps running through refused turns, and the conditions are looked at
    // afresh each time. The advances reach 61, 121 and 181 seconds, each about one second past a
    // full minute, so only the third finds both conditions met.
    app.Advance(60);
    EXPECT_FALSE(e->isFlying());

    counter.bubbleProductToday = 0;
    app.Advance(60);
    EXPECT_TRUE(e->isFlying());
    EXPECT_TRUE(e->isShaking());
    // A crossing takes about 15 seconds and one has already passed, so 15.5 more bring the egg to
    // its end.
    app.Advance(15.5);
    EXPECT_FALSE(e->isFlying());
    EXPECT_FALSE(e->isShaking());
    EXPECT_FLOAT_EQ(e->transform().localRotation(), 0);
    EXPECT_FLOAT_EQ(e->transform().localPosition().x, e->_aimPos.x);  // stays where it ended
}

TEST_F(FlyEggTest, ATapPaysWithinWhatIsLeftOfTheDay) {
    std::vector<int> paid;
    UpwardCalls::Current().openFlyPrize = [&](int d) { paid.push_back(d); };
    auto& counter = PlayerData::counterInfo();
    counter.userGuideStep = 6;
    FlyEgg* e = egg();
    // 60.1 seconds start the flight and 7.5 are half of a crossing of about 15.
    app.Advance(60.1 + 7.5);  // half-way across the screen
    ASSERT_TRUE(e->isFlying());
    Tap(e);
    EXPECT_FALSE(e->isFlying());
    EXPECT_FALSE(e->isShaking());
    // A tapped egg goes back to its start at once, unlike one that finishes its flight and stays
    // at the far side.
    EXPECT_FLOAT_EQ(e->transform().localPosition().x, e->_originPos.x);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_GE(paid[0], 25);
    EXPECT_LE(paid[0], 74);

    struct Case {
        int today, low, high;
    };
    // The upper bounds follow from a day's budget of 500: with 480 paid 20 are left, with 499 only
    // 1. When the rest is below the usual 25 to 74, the prize lies between 1 and that rest.
    for (Case c : {Case{480, 1, 20}, Case{0, 25, 74}, Case{499, 1, 1}}) {
        // The prize varies from call to call, so each case is drawn 50 times and only its bounds
        // are checked.
        for (int i = 0; i < 50; ++i) {
            int d = FlyEgg::FlyPrize(c.today);
            EXPECT_GE(d, c.low) << c.today;
            EXPECT_LE(d, c.high) << c.today;
        }
    }
    // With the day's budget used up while it flew, a tap pays nothing and opens nothing.
    counter.bubbleProductToday = Const::Value::BUBBLE_PRODUCT_MAX_DIAMOND;
    e->OnClick();
    EXPECT_EQ(paid.size(), 1u);
}

// Needs no main scene: it builds a headless app and the button's small object tree by hand.
TEST(EggButtonTest, ShowsTheHighestEggWholeOrBroken) {
    engine::App app{gametest::HeadlessConfig()};
    // The sprites come from the test assets, so the root is set before anything asks for one.
    engine::resources::Resources::Current().SetRoot(gametest::kAssets);
    PlayerData::userInfo().maxEggLv = 12;
    auto* root = engine::GameObject::Create("Egg", nullptr);
    auto* img =
        engine::GameObject::Create("EggImg", &root->transform())->AddComponent<engine::ui::Image>();
    auto* broken = engine::GameObject::Create("EggBreak", &root->transform());
    broken->AddComponent<engine::ui::Image>();
    // Added last, after the highest level is set and both pictures exist, because the sprite is
    // checked straight afterwards with no frame in between.
    auto* button = root->AddComponent<EggButton>();
    EXPECT_EQ(img->sprite(), MergeContent::GetMergeSprite(12));
    button->ShowBreak();
    EXPECT_FALSE(img->gameObject()->activeSelf());
    EXPECT_TRUE(broken->activeSelf());
    button->ShowNormal();
    EXPECT_TRUE(img->gameObject()->activeSelf());
    EXPECT_FALSE(broken->activeSelf());
    button->EnableCanvasOverrideShort(true);
    ASSERT_TRUE(button->_canvas);
    EXPECT_TRUE(button->_canvas->overrideSorting());
}

}  // namespace
