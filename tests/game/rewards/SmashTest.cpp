// The smash egg: the try buttons and their checks, the shaking and the pick, the server's draw,
// the hit and the prize, the badge on the main screen and the prize list.

#include <gtest/gtest.h>

#include "_Base/events/EventManager.h"
#include "core/Const.h"
#include "game/rewards/RewardFixture.h"
#include "rewards/SmashEgg.h"
#include "session/NetworkErrorDialog.h"
#include "session/records/PlayerData.h"

using session::NetworkErrorDialog;
using session::PlayerData;

using core::CoinType;
using core::Const;
using core::TaskType;

using rewards::PrizeMoneyDialog;
using rewards::SmashButton;
using rewards::SmashEggDialog;
using rewards::SmashSetting;
using rewards::SmashSettingItem;

namespace {

// Drives the smash dialog through the button on the main screen and checks what a try sends, what
// it costs and where it leaves the player. A try runs in a fixed order: a try button is tapped, an
// egg is picked, one request lands in `requests`, the test answers it, and the hit plays in app
// time until the prize window opens. Tests set PlayerData's counters and balances before opening
// the dialog, since these decide which try button shows. The request body names the kind of try: 1
// is free, 2 bought, 3 by video.
class SmashTest : public rewardtest::RewardFixture {
  protected:
    SmashButton* button() {
        auto* go = engine::GameObject::Find("SmashButton");
        return go ? go->GetComponent<SmashButton>() : nullptr;
    }
    SmashEggDialog* Open() {
        Tap(button());
        app.Frames(2);
        return Dialog<SmashEggDialog>();
    }
    // A null component counts as hidden, and so does a control that is switched on under a hidden
    // parent.
    static bool Shown(engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    /// Starts a free try and picks egg `i`: the draw is asked for.
    void FreeTryPicking(SmashEggDialog* d, int i) {
        // The try has to be started first, because an egg tapped before the shaking is ignored and
        // would leave no request to answer.
        Tap(d->freeSmashBtn.Get());
        app.Frames(2);
        Tap(d->eggBtns[static_cast<size_t>(i)].Get());
        app.Frames(2);
    }
    /// Plays the hit to its end (1.45 s).
    void FinishHit() { app.Advance(1.6); }
};

TEST_F(SmashTest, BoughtTriesStopAtTheDailyLimitAndBelow200DiamondsWithoutAsking) {
    struct Case {
        int today;
        int64_t diamonds;
        const char* message;
    };
    // Each case trips one check only: 10 tries today with plenty of diamonds hits the limit, while
    // 199 diamonds with no tries today is one short of the price.
    for (const Case& c : {Case{10, 100000, SmashEggDialog::DAILY_LIMIT_MESSAGE},
                          Case{0, 199, SmashEggDialog::NO_DIAMOND_MESSAGE}}) {
        SCOPED_TRACE(c.message);
        auto& counter = PlayerData::counterInfo();
        // The buy button shows only when there is neither a free try nor a video offer, so both
        // are cleared.
        counter.freeSmashCount = 0;
        counter.isVideoSmash = false;
        counter.buyCmashToday = c.today;
        PlayerData::userInfo().diamond = c.diamonds;
        SmashEggDialog* d = Open();
        ASSERT_TRUE(d);
        ASSERT_TRUE(Shown(d->buySmashBtn.Get()));
        EXPECT_FALSE(Shown(d->freeSmashBtn.Get()));
        Tap(d->buySmashBtn.Get());
        app.Frames(2);
        EXPECT_EQ(Toast(), c.message);
        EXPECT_FALSE(d->isSmashing());
        EXPECT_FALSE(Shown(d->smashHintText.Get()));
        EXPECT_TRUE(requests.empty());
        d->Close();
        app.Frames(2);
    }
    // The not-enough message stays three seconds, the limit's the usual one and a half.
    app.Advance(2.0);
    // The 2 seconds just played lie between the two durations, so a message that is still up
    // proves the longer one is in force.
    EXPECT_EQ(Toast(), SmashEggDialog::NO_DIAMOND_MESSAGE);
}

TEST_F(SmashTest, AFreeTryIsCountedAtTheAnswerAndOffersAVideoTryNext) {
    auto& counter = PlayerData::counterInfo();
    counter.freeSmashCount = 2;
    // The test writes the counter directly, so this event is what brings the badge up to date with
    // it.
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
    SmashButton* b = button();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->freeTimesText->text(), "2");
    EXPECT_TRUE(b->isPulsing());
    // The badge pulses only while it shows, and comes back to its size when it goes.
    counter.freeSmashCount = 0;
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
    EXPECT_FALSE(b->isPulsing());
    // The pulse scales the parent of the text; stopping it in mid-swing without a reset would
    // leave the badge at some other size.
    EXPECT_FLOAT_EQ(b->freeTimesText->transform().parent()->localScale().x, 1);
    counter.freeSmashCount = 2;
    BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_SMASH_FREE_CHANGE);
    EXPECT_TRUE(b->isPulsing());
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->freeTimeText->text(), "免费次数:2");

    // Picking before the eggs shake does nothing.
    Tap(d->eggBtns[1].Get());
    app.Frames(2);
    EXPECT_TRUE(requests.empty());

    Tap(d->freeSmashBtn.Get());
    app.Frames(2);
    EXPECT_TRUE(d->isPrepareSmashing());
    EXPECT_TRUE(Shown(d->smashHintText.Get()));
    EXPECT_FALSE(Shown(d->freeSmashBtn.Get()));
    app.Advance(0.2);
    EXPECT_NE(d->eggBtns[0]->eggImg->transform().localRotation(), 0.0f);  // shaking

    Tap(d->eggBtns[1].Get());
    app.Frames(2);
    Tap(d->eggBtns[2].Get());  // a second pick is ignored
    app.Frames(2);
    // Eggs 1 and 2 were both tapped, so a single request shows that the second pick was dropped.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/plovery/smash");
    EXPECT_EQ(requests[0].body, (engine::json::Value{{"type", 1}}));
    // Egg 0 was not the one picked, yet it is upright again: a pick stops the shaking of the other
    // eggs too.
    EXPECT_EQ(d->eggBtns[0]->eggImg->transform().localRotation(), 0.0f);
    EXPECT_EQ(counter.freeSmashCount, 2);  // not at the click
    Tap(d->closeBtn.Get());                // no closing while the try runs
    app.Frames(2);
    EXPECT_TRUE(Showing<SmashEggDialog>());

    // Read before the answer, because the task's progress is checked as a step of one from
    // whatever it was.
    const int smashed = PlayerData::taskInfo().GetDailyTask(TaskType::SmashEgg).currentTime;
    Answer(0, 0, SmashData(1, 0, 0, 0));
    EXPECT_EQ(counter.freeSmashCount, 1);
    EXPECT_EQ(b->freeTimesText->text(), "1");
    EXPECT_EQ(PlayerData::taskInfo().GetDailyTask(TaskType::SmashEgg).currentTime, smashed + 1);
    // The buttons return only when the hit has ended. One free try is still left here, but the
    // video offer takes precedence over the free button.
    FinishHit();
    EXPECT_FALSE(d->isSmashing());
    EXPECT_TRUE(counter.isVideoSmash);
    EXPECT_TRUE(Shown(d->videoSmashBtn.Get()));
    EXPECT_FALSE(Shown(d->freeSmashBtn.Get()));
}

TEST_F(SmashTest, ACoinPrizePaysFrom300To600SecondsOfIncomeBothIncluded) {
    for (int seconds : {300, 600}) {
        SCOPED_TRACE(seconds);
        // The list is emptied so that the size check, and index 0 in the answer, refer to this
        // pass's request.
        requests.clear();
        auto& counter = PlayerData::counterInfo();
        counter.freeSmashCount = 1;
        // A finished free try leaves the video offer on, so without this the second pass would
        // show the video button in place of the free one.
        counter.isVideoSmash = false;
        SmashEggDialog* d = Open();
        ASSERT_TRUE(d);
        FreeTryPicking(d, 0);
        ASSERT_EQ(requests.size(), 1u);
        Answer(0, 0, SmashData(1, 99999, 0, 0));  // the server's amount is not used for coins
        // The draw comes 0.95 s into the hit; seed before each frame until the window opens.
        for (int f = 0; f < 120 && !Showing<PrizeMoneyDialog>(); ++f) {
            // Other draws between frames would use up a single seed, so it is set again before
            // each step. The upper bound 601 is exclusive, which is what makes 600 reachable. The
            // cap of 120 frames ends the loop if no window opens.
            app.random().Seed(SeedDrawing(300, 601, seconds));
            app.Step();
        }
        PrizeMoneyDialog* prize = Dialog<PrizeMoneyDialog>();
        ASSERT_TRUE(prize);
        EXPECT_DOUBLE_EQ(prize->rewardValue(), Earn() * seconds);
        EXPECT_FALSE(prize->videoBtn->gameObject()->activeSelf());
        // Here the window itself pays, so the balance is read after it opens and is expected to
        // grow only with the claim.
        EXPECT_TRUE(prize->isRealAdd());
        const double coins = PlayerData::userInfo().coin;
        Tap(prize->claimBtn.Get());
        app.Frames(2);
        EXPECT_DOUBLE_EQ(PlayerData::userInfo().coin, coins + Earn() * seconds);
        // The prize window opens before the hit is over, so the rest is played out before the
        // dialog closes for the next pass.
        FinishHit();
        d->Close();
        app.Frames(2);
    }
}

TEST_F(SmashTest, ACouponPrizeAfterTheGuideOpensTheOrdinaryPrizeWindowWithTheNewBalances) {
    PlayerData::counterInfo().freeSmashCount = 1;
    auto& user = PlayerData::userInfo();
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    FreeTryPicking(d, 2);
    // The arguments are the prize kind (2 for coupons), the amount won, and then the new diamond
    // and coupon balances. The last two are totals that replace the old ones: the player ends with
    // exactly 9000 coupons, not 9000 more.
    Answer(0, 0, SmashData(2, 1500, 77, 9000));
    app.Advance(1.0);
    PrizeMoneyDialog* prize = Dialog<PrizeMoneyDialog>();
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->coinType(), CoinType::RedEnvelope);
    EXPECT_EQ(prize->rewardValue(), 1500);
    EXPECT_FALSE(prize->isRealAdd());  // the server has paid them already
    EXPECT_EQ(user.diamond, 77);
    EXPECT_EQ(user.redEnvelope, 9000);
    // The window shows the balances after the try, not the ones from before it.
    EXPECT_EQ(prize->diamondText->text(), "77");
    // The text converts at 10000 coupons to one yuan, so 9000 reads as 0.9.
    EXPECT_EQ(prize->readEnvelopeText->text(), "<color=white>9000</color> = 0.9元");
    EXPECT_TRUE(Showing<SmashEggDialog>());
}

TEST_F(SmashTest, AServerDiamondRefusalReturnsToTheButtons) {
    auto& counter = PlayerData::counterInfo();
    counter.freeSmashCount = 0;
    counter.isVideoSmash = false;
    // 500 is well above the price of 200, so the local check passes and the refusal can come only
    // from the server.
    PlayerData::userInfo().diamond = 500;
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    Tap(d->buySmashBtn.Get());
    app.Frames(2);
    Tap(d->eggBtns[0].Get());
    app.Frames(2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, (engine::json::Value{{"type", 2}}));
    Answer(0, 40102);
    EXPECT_EQ(Toast(), SmashEggDialog::SERVER_NO_DIAMOND_MESSAGE);
    EXPECT_FALSE(d->isSmashing());
    EXPECT_TRUE(Shown(d->buySmashBtn.Get()));
    // Neither the daily count nor the diamonds move before a successful answer, so a refusal has
    // nothing to give back.
    EXPECT_EQ(counter.buyCmashToday, 0);
    EXPECT_EQ(PlayerData::userInfo().diamond, 500);
}

TEST_F(SmashTest, AFailedDrawOffersRetryAndCancelClosesTheDialogOnceTheGuideIsDone) {
    PlayerData::counterInfo().freeSmashCount = 1;
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    FreeTryPicking(d, 0);
    ASSERT_EQ(requests.size(), 1u);
    // This is a lost connection; further down the retry gets an answer with an error code instead.
    // Both must lead to the same dialog.
    requests[0].answer(false, "Connection refused");
    app.Frames(2);
    auto* error = Dialog<NetworkErrorDialog>();
    ASSERT_TRUE(error);
    EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);  // nothing spent
    Tap(error->retryBtn.Get());
    app.Frames(2);
    ASSERT_EQ(requests.size(), 2u);
    // Retry sends the same draw again without a new pick, and the try counts as running
    // throughout.
    EXPECT_EQ(requests[1].body, (engine::json::Value{{"type", 1}}));
    EXPECT_TRUE(d->isSmashing());

    Answer(1, 500);
    error = Dialog<NetworkErrorDialog>();
    ASSERT_TRUE(error);
    Tap(error->cancelBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(Showing<SmashEggDialog>());
    EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);
}

TEST_F(SmashTest, AVideoTryWithoutAVideoUsesTheOfferUpAndStartsNothing) {
    auto& counter = PlayerData::counterInfo();
    counter.isVideoSmash = true;
    counter.freeSmashCount = 1;
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    ASSERT_TRUE(Shown(d->videoSmashBtn.Get()));
    Tap(d->videoSmashBtn.Get());
    app.Frames(2);
    // The offer is spent even though no video could play, which lets the free button take its
    // place.
    EXPECT_FALSE(counter.isVideoSmash);
    EXPECT_FALSE(d->isSmashing());
    EXPECT_FALSE(d->isPrepareSmashing());
    EXPECT_TRUE(Shown(d->freeSmashBtn.Get()));

    // With a video, a watched one starts the try as a video try; it never offers another.
    VideosAvailable();
    counter.isVideoSmash = true;
    // The dialog is already open and the flag was set by hand, so the buttons have to be chosen
    // again.
    d->RefreshSmashButton();
    Tap(d->videoSmashBtn.Get());
    app.Frames(2);
    ASSERT_EQ(videos, 1);
    // Showing the video does not start the try; the reward callback does, and only after it can an
    // egg be picked.
    video.onAdReward();
    app.Frames(2);
    EXPECT_EQ(d->crashFrom(), SmashEggDialog::FROM_VIDEO);
    Tap(d->eggBtns[0].Get());
    app.Frames(2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, (engine::json::Value{{"type", 3}}));
    Answer(0, 0, SmashData(2, 10, 0, 10));
    FinishHit();
    EXPECT_FALSE(counter.isVideoSmash);
    // A video try leaves the free count alone, unlike a free one, which takes one off.
    EXPECT_EQ(counter.freeSmashCount, 1);
}

TEST_F(SmashTest, ThePrizeListShowsLevels6To50AndMarksTheHighest) {
    PlayerData::userInfo().maxEggLv = 9;
    SmashEggDialog* d = Open();
    ASSERT_TRUE(d);
    ASSERT_TRUE(Shown(d->settingBtn.Get()));
    Tap(d->settingBtn.Get());
    app.Frames(2);
    auto* setting = d->settingContent->GetComponentInChildren<SmashSetting>();
    ASSERT_TRUE(setting);
    auto items = setting->content->gameObject()->GetComponentsInChildren<SmashSettingItem>();
    // Levels 6 to 50 inclusive make 45 rows, so row i holds level 6 + i and level 9 is at index 3.
    ASSERT_EQ(items.size(), 45u);
    EXPECT_EQ(items.front()->lvText->text(), "LV6");
    EXPECT_EQ(items.front()->rewardText->text(), "2000");
    EXPECT_EQ(items[3]->lvText->text(), "LV9(当前等级)");
    EXPECT_EQ(items[3]->rewardText->text(), "2400");
    EXPECT_EQ(items.back()->lvText->text(), "LV50");
    EXPECT_EQ(items.back()->rewardText->text(), "40500");
    // The bar is at 1 for the first row and 0 for the last. With 44 steps between 45 rows, index 3
    // gives 1 - 3/44, about 0.93, which brings the current level into view.
    EXPECT_FLOAT_EQ(setting->bar->value(), 1.0f - 3.0f / 44.0f);

    // Below level 6 there is no list to open.
    d->Close();
    app.Frames(2);
    PlayerData::userInfo().maxEggLv = 5;
    d = Open();
    EXPECT_FALSE(Shown(d->settingBtn.Get()));
}

}  // namespace
