// The prize window opened by bubbles, the flying egg, tasks and the smash egg: what it shows,
// what it credits when it goes, and what it asks the cash server.

#include <gtest/gtest.h>

#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/UpwardCalls.h"
#include "game/analytics/Events.h"
#include "game/rewards/RewardFixture.h"
#include "rewards/PrizeMoneyDialog.h"
#include "rewards/panels/CurrencyPanels.h"
#include "session/records/PlayerData.h"
#include "support/CashWireServer.h"

using session::PlayerData;

using core::CoinType;
using core::ConfigManager;
using core::Const;
using core::TaskType;
using core::UpwardCalls;

using rewards::DiamondPanel;
using rewards::PrizeMoneyDialog;

using BaseFramework::DialogManager;

namespace {

// Drives the prize window through the main scene and checks three things: what it shows, what
// reaches the local records, and what goes to the recorded cash server. A test opens the window by
// tapping a bubble or with DialogManager::Open and a lambda that sets the reward, then ends it by
// closing, claiming or watching a video. Coins are credited locally as the window goes; bubble,
// flying-egg and task diamonds become a request, and the wallet moves only when the test answers
// it. WaitHoldBack has to come before ClosePrize wherever the close button is held back.
// WatchVideo needs VideosAvailable first and expects exactly one video since `videos` was last
// zero.
class PrizeTest : public rewardtest::RewardFixture {
  protected:
    /// A bubble of `type` on the empty station 3, tapped.
    PrizeMoneyDialog* TapBubble(CoinType type) {
        Station(3)->ShowBubble(type);
        app.Step();
        Tap(Station(3)->bubbleBtn.Get());
        app.Frames(2);
        return Dialog<PrizeMoneyDialog>();
    }
    /// Watches the doubling video to its end; the video's close closes the window.
    void WatchVideo(PrizeMoneyDialog* prize) {
        Tap(prize->videoBtn.Get());
        // Tapping the button only asks for a video; the fixture keeps its callbacks in `video`,
        // and the test plays the ad's part by calling them. A count other than 1 means no ad was
        // requested, or an earlier pass left the counter unreset.
        ASSERT_EQ(videos, 1);
        // The reward callback comes before the close callback, and the window must outlive the
        // first: earning the doubling does not close it, the end of the video does.
        video.onAdReward();
        app.Step();
        EXPECT_TRUE(Showing<PrizeMoneyDialog>());
        video.onAdClose();
        app.Frames(2);
    }
};

// Runs the same coin bubble through three endings. With an income of 2 coins a second, closing or
// skipping pays 2 * 60 = 120 and a watched video pays 240.
TEST_F(PrizeTest, ACoinBubblePaysAMinuteOfIncomeWhenItClosesAndTwiceThatAfterAWatchedVideo) {
    enum class Way { Closed, Watched, Skipped };
    for (Way way : {Way::Closed, Way::Watched, Way::Skipped}) {
        SCOPED_TRACE(static_cast<int>(way));
        VideosAvailable();
        // WatchVideo asserts a count of exactly 1, so the counter starts afresh on each pass.
        videos = 0;
        auto& user = PlayerData::userInfo();
        // Both values are read before the bubble is tapped, so the sum at the end compares against
        // the wallet and income the prize started from.
        const double before = user.coin, earn = Earn();
        PrizeMoneyDialog* prize = TapBubble(CoinType::Money);
        ASSERT_TRUE(prize);
        EXPECT_EQ(prize->from(), PrizeMoneyDialog::From::Bubble);
        EXPECT_TRUE(prize->videoBtn->gameObject()->activeSelf());
        EXPECT_FALSE(prize->claimBtn->gameObject()->activeSelf());
        EXPECT_EQ(prize->videoBtnText->text(), "铜钱翻倍X2");
        EXPECT_FALSE(prize->closeButton->btn->enabled());  // held back for three seconds
        EXPECT_DOUBLE_EQ(user.coin, before);               // nothing before it goes
        if (way == Way::Watched) {
            WatchVideo(prize);
        } else if (way == Way::Skipped) {
            Tap(prize->videoBtn.Get());
            // The skip callback may be unset, hence the check. The close callback follows either
            // way and is what takes the window down, with the single reward still paid.
            if (video.onAdSkip) video.onAdSkip();
            video.onAdClose();
            app.Frames(2);
        } else {
            WaitHoldBack();
            ClosePrize();
        }
        EXPECT_FALSE(Showing<PrizeMoneyDialog>());
        // An exact sum also rules out a double credit, for instance once at the video's end and
        // again at hiding.
        EXPECT_DOUBLE_EQ(user.coin, before + earn * 60 * (way == Way::Watched ? 2 : 1));
        EXPECT_TRUE(requests.empty());  // coins never reach the server
    }
}

TEST_F(PrizeTest, ADiamondBubbleSpendsTheDailyBudgetAndBecomesACoinBubbleWhenItIsGone) {
    auto& counter = PlayerData::counterInfo();
    auto& user = PlayerData::userInfo();
    user.diamond = 40;

    // 495 spent and a draw of 12: only the 5 left are paid, and the budget is full.
    counter.bubbleProductToday = 495;
    // The range excludes its upper end, so the draw is one of 5 to 15. The seed is searched for so
    // that the first draw gives 12, which means nothing else may draw between this line and the
    // opening of the window.
    app.random().Seed(SeedDrawing(5, 16, 12));
    PrizeMoneyDialog* prize = DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetBubbleProductReward(CoinType::Diamond); });
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->coinType(), CoinType::Diamond);
    EXPECT_EQ(prize->rewardValue(), 5);
    EXPECT_EQ(prize->titleText->text(), "获得5金元宝");
    // The budget is charged when the reward is set, before the window closes: 495 + 5 = 500, not
    // 495 + 12 = 507.
    EXPECT_EQ(counter.bubbleProductToday, 500);
    EXPECT_TRUE(requests.empty());  // asked only when it closes
    WaitHoldBack();
    ClosePrize();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/bubble/coin");
    EXPECT_EQ(requests[0].body, (engine::json::Value{{"amount", 5}, {"type", 1}}));
    EXPECT_EQ(user.diamond, 40);  // the server's answer is the only credit
    // BalanceData takes diamonds first, then coupons. The answer carries whole balances, not
    // differences, so both wallet fields take the server's numbers as they are.
    Answer(0, 0, BalanceData(45, 7));
    EXPECT_EQ(user.diamond, 45);
    EXPECT_EQ(user.redEnvelope, 7);

    // With the budget spent the bubble pays a minute of income in coins.
    const double coins = user.coin;
    // The same diamond bubble is asked for again, now with the counter at 500, so the change to
    // coins comes from the spent budget alone.
    prize = DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetBubbleProductReward(CoinType::Diamond); });
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->coinType(), CoinType::Money);
    EXPECT_DOUBLE_EQ(prize->rewardValue(), Earn() * 60);
    WaitHoldBack();
    ClosePrize();
    // Still the one request from the diamond prize: the coin prize was credited locally.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_DOUBLE_EQ(user.coin, coins + Earn() * 60);
}

TEST_F(PrizeTest, ADoubledDiamondPrizeAsksForTwiceTheDiamondsAndARefusalChangesNothing) {
    VideosAvailable();
    auto& user = PlayerData::userInfo();
    user.diamond = 10;
    PrizeMoneyDialog* prize = DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetFlyProductReward(30); });
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->from(), PrizeMoneyDialog::From::Fly);
    // The flying egg draws on the same daily counter as the bubbles. It is charged 30 here and
    // stays at 30 after the doubling, although the request then asks for 30 * 2 = 60.
    EXPECT_EQ(PlayerData::counterInfo().bubbleProductToday, 30);
    WatchVideo(prize);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/fly/coin");
    EXPECT_EQ(requests[0].body, (engine::json::Value{{"amount", 60}, {"type", 2}}));
    // A non-zero code makes Answer leave out the balances, so there is nothing to copy into the
    // wallet.
    Answer(0, 500);
    EXPECT_EQ(user.diamond, 10);  // nothing credited locally, not even at hiding
    EXPECT_EQ(Toast(), "");       // a failed bubble or flying-egg check says nothing
    EXPECT_EQ(PlayerData::counterInfo().bubbleProductToday, 30);  // the budget stays spent
}

TEST_F(PrizeTest, ATaskDiamondRefusalShowsWhyAndLeavesTheWallet) {
    struct Case {
        int32_t code;
        const char* message;
    };
    // The first code has a wording of its own; the second gets the general text with the code
    // appended.
    for (const Case& c : {Case{40203, "领取奖励失败，此项每日任务今日已领取过奖励"},
                          Case{40201, "领取奖励失败,40201"}}) {
        SCOPED_TRACE(c.code);
        // Without this the second pass would find two requests and index 0 would be the old one.
        requests.clear();
        auto& user = PlayerData::userInfo();
        user.diamond = 3;
        auto cell = ConfigManager::GetTaskCell(TaskType::DailyLogin);
        // The test rests on the configured daily-login task paying diamonds; a coin reward would
        // be credited locally and leave no request to refuse.
        ASSERT_TRUE(cell && cell->rewardType == CoinType::Diamond);
        DialogManager::Open<PrizeMoneyDialog>(
            [&](PrizeMoneyDialog* d) { d->SetTaskReward(*cell); });
        WaitHoldBack();
        ClosePrize();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/v1/dailytask/coin");
        EXPECT_EQ(requests[0].body,
                  (engine::json::Value{{"amount", static_cast<int64_t>(cell->rewardValue)},
                                       {"task_type", 1},
                                       {"from_ad", 1}}));
        Answer(0, c.code);
        EXPECT_EQ(Toast(), c.message);
        EXPECT_EQ(user.diamond, 3);
    }
}

TEST_F(PrizeTest, ASmashCouponPrizeOffersNoVideoClosesAtOnceAndCreditsNothing) {
    // Videos are on offer, so the missing video button below is due to the kind of prize and not
    // to a lack of ads.
    VideosAvailable();
    auto& user = PlayerData::userInfo();
    user.redEnvelope = 5000;
    PrizeMoneyDialog* prize = DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetRedEnvelope(800, false, false, false); });
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->titleText->text(), "获得800红包券");
    // The text shows the wallet, not the prize: 5000 coupons at 10000 to the yuan make 0.5, and
    // the 800 are not added in.
    EXPECT_EQ(prize->readEnvelopeText->text(), "<color=white>5000</color> = 0.5元");
    EXPECT_FALSE(prize->videoBtn->gameObject()->activeSelf());
    EXPECT_TRUE(prize->claimBtn->gameObject()->activeSelf());
    EXPECT_TRUE(prize->redEnvelopeImg->gameObject()->activeSelf());
    EXPECT_FALSE(prize->moneyImg->gameObject()->activeSelf());
    EXPECT_TRUE(prize->closeButton->btn->enabled());  // no hold-back
    Tap(prize->claimBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(Showing<PrizeMoneyDialog>());
    EXPECT_EQ(user.redEnvelope, 5000);
    EXPECT_TRUE(requests.empty());
}

TEST_F(PrizeTest, EveryClosingCountsADeclinedRewardButAWatchedVideoDoesNot) {
    auto& counter = PlayerData::counterInfo();
    counter.SetRefuseRewardTime(0);
    DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetMoney(10, true, true, true); });
    WaitHoldBack();
    ClosePrize();
    EXPECT_EQ(counter.refuseRewardTime(), 1);
    VideosAvailable();
    PrizeMoneyDialog* prize = DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetMoney(10, true, true, true); });
    WatchVideo(prize);
    // The count was 1 after the first window, so 0 shows that a watched video resets it and does
    // not merely leave it alone.
    EXPECT_EQ(counter.refuseRewardTime(), 0);
}

TEST_F(PrizeTest, AFeedAdClickIsLoggedBySourceAndNotForASmashPrize) {
    auto ads = adtest::FakeAdBridge::Install();
    auto cell = ConfigManager::GetTaskCell(TaskType::MergeItem);
    ASSERT_TRUE(cell);
    DialogManager::Open<PrizeMoneyDialog>([&](PrizeMoneyDialog* d) { d->SetTaskReward(*cell); });
    {
        // The log lives only in this block, so the click on the task prize is kept apart from the
        // one on the smash prize below.
        eventtest::EventLog log;
        ads->ClickFeed();
        EXPECT_EQ(log.events(), (std::vector<std::string>{"daily_ad:2"}));
    }
    // Closing from code does not depend on the close button, so no hold-back has to run out first.
    Dialog<PrizeMoneyDialog>()->Close();
    app.Frames(2);

    DialogManager::Open<PrizeMoneyDialog>(
        [](PrizeMoneyDialog* d) { d->SetRedEnvelope(10, false, false, false); });
    eventtest::EventLog log;
    ads->ClickFeed();
    EXPECT_TRUE(log.events().empty());
    Dialog<PrizeMoneyDialog>()->Close();
    app.Frames(2);
    ads->ClickFeed();  // no window: nobody listens
    EXPECT_TRUE(log.events().empty());
}

TEST_F(PrizeTest, TheCurrencyPanelOpensTheAccountOnlyInTheCashOutRegionAndShowsTheHeadPicture) {
    int accounts = 0;
    // The panel reaches the account page through this replaceable call; a counter in its place
    // shows whether a tap got through.
    UpwardCalls::Current().openUserAccount = [&] { ++accounts; };
    auto* panel = BaseFramework::DataHub::Get<DiamondPanel>();
    ASSERT_TRUE(panel);
    auto& device = PlayerData::deviceInfo();

    device.availiableState = false;
    Tap(panel);
    EXPECT_EQ(accounts, 0);
    device.availiableState = true;
    // The panel is told of the changed region by this event, after which the repay object is
    // expected to show.
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_Get_COUNT);
    EXPECT_TRUE(panel->goRepay->activeSelf());
    Tap(panel);
    EXPECT_EQ(accounts, 1);

    // A WeChat login with a head picture: fetched, and shown once it arrives. A failed fetch
    // keeps the default.
    gametest::CashWireServer pictures;
    pictures.Set("/missing.png", gametest::CashWireServer::Answer{404, "", 0});
    testkit::TempDir dir{"eggidle-head"};
    // Every pixel of the source is opaque white, so any transparency found later must come from
    // the rounding.
    ASSERT_TRUE(testkit::WritePng(dir / "head.png", 16, 16, 0xffffffffu));
    pictures.Set("/head.png", testkit::ReadFile(dir / "head.png"));
    auto login = [&](const std::string& path) {
        // The wait is for a request beyond those already counted, so the fetch of an earlier login
        // cannot satisfy it.
        const size_t before = pictures.count();
        PlayerData::accountInfo().wxUnionID.headimgurl = pictures.Base() + path;
        BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_WX_LOGIN);
        ASSERT_TRUE(testkit::StepUntil(app, [&] { return pictures.count() > before; }));
        app.Frames(3);  // the answer reaches the panel on the main thread
    };
    // The failing picture goes first, while the head image is still hidden; after a success its
    // hidden state could no longer be checked.
    login("/missing.png");
    EXPECT_FALSE(panel->headImg->gameObject()->activeSelf());
    login("/head.png");
    ASSERT_TRUE(
        testkit::StepUntil(app, [&] { return panel->headImg->gameObject()->activeSelf(); }));
    // Shown round, as on the account page: the corners cut away, the middle kept.
    ASSERT_TRUE(panel->headImg->texture);
    EXPECT_EQ(panel->headImg->texture->width(), 16);
    // Four bytes a pixel with alpha last, so byte 3 is the alpha of the corner pixel.
    EXPECT_EQ(panel->headImg->texture->pixels()[3], 0);
    // Alpha of the pixel at row 8, column 8. Rows are stepped by the pitch: with tightly packed
    // rows of 16 * 4 = 64 bytes the index is 512 + 32 + 3 = 547.
    EXPECT_EQ(panel->headImg->texture->pixels()[8 * panel->headImg->texture->pitch() + 8 * 4 + 3],
              255);
    EXPECT_TRUE(panel->headImg->gameObject()->activeSelf());
}

}  // namespace
