// The first-run guide played as a new player plays it, by taps and drags on the main scene, and
// resumed after a restart in the middle.

#include <gtest/gtest.h>

#include "core/shop/QuickBuyButton.h"
#include "core/shop/ShopDialog.h"
#include "engine/ui/Canvas.h"
#include "game/rewards/RewardFixture.h"
#include "rewards/GuideDialog.h"
#include "rewards/SmashEgg.h"
#include "rewards/panels/CurrencyPanels.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"

using session::CounterInfo;
using session::PlayerData;
using session::PlayerPrefsUtil;

using core::MergeContent;
using core::QuickBuyButton;
using core::ShopButton;
using core::ShopDialog;

using rewards::DiamondPanel;
using rewards::GuideDialog;
using rewards::PrizeMoneyDialog;
using rewards::SmashEggDialog;

using BaseFramework::DataHub;

namespace {

class GuideTest : public rewardtest::RewardFixture {
  protected:
    GuideTest() {
        startGuideStep = 0;
        keepGuide = true;
    }
    GuideDialog* guide() { return DataHub::Get<GuideDialog>(); }
    int32_t Step() { return PlayerData::counterInfo().userGuideStep; }
    static bool Lifted(engine::Component* c) {
        auto* canvas = c ? c->GetComponent<engine::ui::Canvas>() : nullptr;
        return canvas && canvas->overrideSorting() &&
               canvas->sortingOrder() == GuideDialog::LIFT_ORDER;
    }
    static bool Shown(const engine::Handle<engine::GameObject>& h) {
        return h && h->activeInHierarchy();
    }
    /// Quits and starts again on the same records.
    void Restart() {
        PlayerData::SaveAll();
        app.scenes().LoadScene("Main");
        app.Frames(2);
        board = DataHub::Get<MergeContent>();
    }
};

TEST_F(GuideTest, ANewPlayerIsWalkedThroughBuyMergeSmashCouponsAndTheCurrencyPanel) {
    GuideDialog* g = guide();
    ASSERT_TRUE(g);
    EXPECT_EQ(Step(), 1);
    EXPECT_TRUE(Shown(g->step1Panel));
    EXPECT_FALSE(Shown(g->step2Panel));
    QuickBuyButton* quickBuy = DataHub::Get<QuickBuyButton>();
    EXPECT_TRUE(Lifted(quickBuy));

    // Step 1: only the quick-buy button takes a touch.
    Tap(engine::GameObject::Find("ShopButton")->GetComponent<ShopButton>());
    app.Frames(2);
    EXPECT_FALSE(Showing<ShopDialog>());
    Tap(quickBuy);
    app.Frames(2);
    EXPECT_EQ(Station(1)->lv(), 1);

    // Step 2: the two eggs merge into a new level; no new-level dialog, step 3 instead.
    EXPECT_EQ(Step(), 2);
    EXPECT_TRUE(Shown(g->step2Panel));
    EXPECT_FALSE(Lifted(quickBuy));
    EXPECT_TRUE(Lifted(Station(0)));
    DragStation(0, 1);
    app.Advance(0.5);
    EXPECT_EQ(Station(1)->lv(), 2);
    EXPECT_EQ(Step(), 3);
    EXPECT_FALSE(Lifted(Station(0)));
    EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);

    // Step 4: the smash dialog without a close button; the free try wins coupons.
    Tap(g->step3Btn.Get());
    app.Frames(2);
    EXPECT_EQ(Step(), 4);
    SmashEggDialog* smash = Dialog<SmashEggDialog>();
    ASSERT_TRUE(smash);
    EXPECT_FALSE(smash->closeBtn->gameObject()->activeSelf());
    EXPECT_TRUE(smash->userGuideText->gameObject()->activeSelf());
    Tap(smash->freeSmashBtn.Get());
    app.Frames(2);
    // While the eggs shake only the hint to pick one shows, not the line about the free smash.
    EXPECT_TRUE(smash->smashHintText->gameObject()->activeSelf());
    EXPECT_FALSE(smash->userGuideText->gameObject()->activeSelf());
    Tap(smash->eggBtns[1].Get());
    app.Frames(2);
    ASSERT_EQ(requests.size(), 1u);
    Answer(0, 0, SmashData(2, 12345, 20, 12345));
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(PlayerData::userInfo().redEnvelope, 12345);  // taken at the answer

    // Step 5: the smash dialog has gone by itself and the coupons are shown with their value.
    app.Advance(1.0);
    EXPECT_FALSE(Showing<SmashEggDialog>());
    EXPECT_FALSE(Showing<PrizeMoneyDialog>());
    EXPECT_TRUE(Shown(g->step5Panel));
    EXPECT_EQ(g->step5RedEnvelopeText1->text(), "12345");
    EXPECT_EQ(g->step5RedEnvelopeText2->text(), "12345=1.23元");  // rounded down

    // Step 6: the currency panel is lifted; a tap ends the guide and saves it.
    Tap(g->step5Btn.Get());
    app.Frames(2);
    EXPECT_EQ(Step(), 6);
    DiamondPanel* panel = DataHub::Get<DiamondPanel>();
    EXPECT_TRUE(Lifted(panel));
    Tap(g->step6Panel->GetComponent<engine::ui::Button>());
    app.Frames(2);
    EXPECT_FALSE(guide());
    EXPECT_FALSE(Lifted(panel));
    auto stored = engine::json::Parse(PlayerPrefsUtil::Load(CounterInfo::kKey, std::string()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("userGuideStep", 0), 6);

    Restart();
    EXPECT_FALSE(guide());
}

TEST_F(GuideTest, ARestartResumesTheStepAndAfterTheSmashGoesStraightToTheLast) {
    struct Case {
        int32_t stored;
        int32_t shown;
    };
    for (const Case& c : {Case{3, 3}, Case{4, 4}, Case{5, 6}}) {
        SCOPED_TRACE(c.stored);
        if (auto* smash = Dialog<SmashEggDialog>()) smash->Close();
        PlayerData::counterInfo().userGuideStep = c.stored;
        PlayerData::counterInfo().freeSmashCount = 0;
        Restart();
        GuideDialog* g = guide();
        ASSERT_TRUE(g);
        EXPECT_EQ(Step(), c.shown);
        if (c.shown == 3) {
            EXPECT_TRUE(Shown(g->step3Panel));
            EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);
        }
        if (c.shown == 4) {
            // The guided smash still has at least one free try and no way out.
            SmashEggDialog* smash = Dialog<SmashEggDialog>();
            ASSERT_TRUE(smash);
            EXPECT_EQ(PlayerData::counterInfo().freeSmashCount, 1);
            EXPECT_FALSE(smash->closeBtn->gameObject()->activeSelf());
            EXPECT_TRUE(smash->freeSmashBtn->gameObject()->activeSelf());
            smash->OnBackClick();
            app.Frames(2);
            EXPECT_TRUE(Showing<SmashEggDialog>());
        }
        if (c.shown == 6) {
            EXPECT_TRUE(Shown(g->step6Panel));
        }
    }
}

// Restarted at step 4 on an account whose first smash was already spent, the guided try draws
// coins: the coins come in the prize window, and when it goes the guide goes on to its last step.
TEST_F(GuideTest, AGuidedTryThatDrawsCoinsStillLeadsToTheLastStep) {
    PlayerData::counterInfo().userGuideStep = 4;
    Restart();
    GuideDialog* g = guide();
    ASSERT_TRUE(g);
    SmashEggDialog* smash = Dialog<SmashEggDialog>();
    ASSERT_TRUE(smash);
    Tap(smash->freeSmashBtn.Get());
    app.Frames(2);
    Tap(smash->eggBtns[0].Get());
    app.Frames(2);
    ASSERT_EQ(requests.size(), 1u);
    Answer(0, 0, SmashData(1, 0, 20, 0));
    EXPECT_EQ(Step(), 5);
    app.Advance(1.0);

    EXPECT_FALSE(Showing<SmashEggDialog>());
    PrizeMoneyDialog* prize = Dialog<PrizeMoneyDialog>();
    ASSERT_TRUE(prize);
    EXPECT_TRUE(prize->isRealAdd());

    const double coins = PlayerData::userInfo().coin;
    const double prizeCoins = prize->rewardValue();
    Tap(prize->claimBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(Showing<PrizeMoneyDialog>());
    EXPECT_DOUBLE_EQ(PlayerData::userInfo().coin, coins + prizeCoins);
    EXPECT_EQ(Step(), 6);
    EXPECT_TRUE(Shown(g->step6Panel));
    EXPECT_FALSE(Shown(g->step4Panel));
    // The last step's button answers: the guide ends and the board is the player's.
    Tap(g->step6Panel->GetComponent<engine::ui::Button>());
    app.Frames(2);
    EXPECT_FALSE(guide());
}

TEST(GuideCashValueTest, CouponsShowTheirYuanRoundedDownToTheCent) {
    struct Case {
        int64_t coupons;
        const char* text;
    };
    for (const Case& c :
         {Case{12345, "12345=1.23元"}, Case{1098, "1098=0.1元"}, Case{10000, "10000=1元"},
          Case{99, "99=0元"}, Case{5001, "5001=0.5元"}, Case{0, "0=0元"}})
        EXPECT_EQ(GuideDialog::CashValueText(c.coupons), c.text) << c.coupons;
}

}  // namespace
