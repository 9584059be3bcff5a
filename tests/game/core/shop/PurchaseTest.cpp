// Buying eggs with coins and diamonds: the quick-buy button under the board and the shop's list,
// played by taps on the main scene.

#include <gtest/gtest.h>

#include <limits>

#include "_Base/dialogs/DialogManager.h"
#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "core/UpwardCalls.h"
#include "core/ValueHelper.h"
#include "engine/input/EventSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/FakeAdBridge.h"
#include "game/analytics/Events.h"
#include "game/core/shop/ShopFixture.h"

using session::NetworkErrorDialog;
using session::PlayerData;

using core::ConfigManager;
using core::Const;
using core::MergeContent;
using core::NumFormatUtil;
using core::QuickBuyButton;
using core::ShopCellItem;
using core::ShopDialog;
using core::unitsConfig;
using core::UpGradeItemCell;
using core::UpwardCalls;
using core::ValueHelper;

using cash::CashServerErrorCode;
using cash::CashServerHelper;

using ADBridge::RewardVideoNotify;

using BaseFramework::DialogManager;
using BaseFramework::EventManager;

namespace {

// Buys eggs by tapping the quick-buy button and the shop's cells, and checks that board, balances,
// purchase counts and shown prices move together. A coin purchase settles within the tap and
// raises the price of its level. A diamond purchase goes out as a request, and the egg and the new
// balances come with the server's answer. Both places to buy share one purchase count per level,
// so a coin purchase in the shop also raises the quick-buy price. Expected prices come from the
// config rows, which Row finds at index level - 1; it dereferences the result unchecked, so the
// level must exist.
const UpGradeItemCell& Row(int level) {
    return *ConfigManager::FindUpGradeItem(level - 1);
}

class QuickBuyTest : public shoptest::ShopFixture {};

TEST_F(QuickBuyTest, OffersTheCashLevelAndItsPriceGrowsWithEachPurchase) {
    auto& user = PlayerData::userInfo();
    ASSERT_EQ(user.maxEggLv, 1);
    QuickBuyButton* q = quickBuy();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->state(), QuickBuyButton::State::Buy);
    EXPECT_EQ(q->aimLv(), 1);
    EXPECT_DOUBLE_EQ(q->needMoney(), Row(1).priceInit);
    EXPECT_EQ(q->buyItemText->text(), NumFormatUtil::BigNumToString(Row(1).priceInit) + " LV.1");

    user.coin = 1000;
    Tap(q);
    // Place 0 already holds the starting egg, which makes place 1 the first free one.
    EXPECT_EQ(Station(1)->lv(), 1);  // the lowest empty place
    EXPECT_EQ(PlayerData::userInfo().stationLv[1], 1);
    EXPECT_DOUBLE_EQ(user.coin, 1000 - Row(1).priceInit);
    // Counts are stored at index level - 1, so level 1 is entry 0.
    EXPECT_EQ(user.eggBuyCount[0], 1);
    // The rate is narrowed to float and widened again to match the price to the last digits. A
    // rate of 1.1, for example, becomes about 1.10000002, and a product made purely in double
    // would fail the comparison below.
    const double next =
        static_cast<double>(static_cast<float>(Row(1).priceRate)) * Row(1).priceInit;
    EXPECT_DOUBLE_EQ(q->needMoney(), next);
    EXPECT_EQ(q->buyItemText->text(), NumFormatUtil::BigNumToString(next) + " LV.1");
}

TEST_F(QuickBuyTest, TheFaceFollowsTheCoinsWithoutRecomputingTheOffer) {
    auto& user = PlayerData::userInfo();
    QuickBuyButton* q = quickBuy();
    const double price = q->needMoney();
    // Leaves price - 1 coins, the largest whole amount below the price. The change goes through
    // ConsumeCoin, so the button hears of it and turns its face without a call to Refresh.
    user.ConsumeCoin(user.coin - (price - 1), "");
    EXPECT_EQ(q->state(), QuickBuyButton::State::Video);
    EXPECT_FALSE(q->buyPanel->activeSelf());
    EXPECT_TRUE(q->videoPanel->gameObject()->activeSelf());
    // No reward video can be shown: the video face takes no tap and the tap does nothing.
    EXPECT_FALSE(q->videoPanel->interactable());
    const double coin = user.coin;
    // Neither face may act here: the coins don't cover the price and there is no video to show.
    Tap(q);
    EXPECT_DOUBLE_EQ(user.coin, coin);
    EXPECT_EQ(Station(1)->lv(), 0);

    // A higher highest level changes the offer only at the next refresh.
    user.maxEggLv = 10;
    // One coin more makes the balance equal to the price, and that already brings back the buy
    // face. The offered level stays at 1, because a coin change compares against the stored price
    // and leaves the offer alone.
    user.AddCoin(1, "");
    EXPECT_EQ(q->state(), QuickBuyButton::State::Buy);
    EXPECT_EQ(q->aimLv(), 1);
    // This event makes the button work out its offer again from the highest level.
    EventManager::InvokeEvent<int32_t>(Const::EventKey::ON_EGG_NEW_LEVEL, 10);
    EXPECT_EQ(q->aimLv(), ConfigManager::GetUnlockLevelCell(10)->levelBuyCash);
    // The new offer costs more than level 1, and the coins at hand cover just that first price, so
    // the button falls back to its video face.
    EXPECT_EQ(q->state(), QuickBuyButton::State::Video);
}

// The price line must stay on one line inside the button, below its title, for every price it
// can show: from the first egg's to the widest big-number text at the top unlock row.
TEST_F(QuickBuyTest, EveryPriceFitsOnOneLineBesideThePictureOfTheOfferedEgg) {
    auto& user = PlayerData::userInfo();
    QuickBuyButton* q = quickBuy();
    ASSERT_TRUE(q && q->buyItemText && q->eggImg);
    engine::ui::Text* price = q->buyItemText.Get();
    auto* title = q->buyPanel->transform().Find("Title");
    ASSERT_TRUE(title);
    const engine::ui::Rect button = engine::ui::RectTransform::Of(q->gameObject())->WorldRect();
    const engine::ui::Rect above = engine::ui::RectTransform::Of(title->gameObject())->WorldRect();
    // Checks whatever text the price label holds at the moment of the call, so a caller sets the
    // text first. The reason and the text go into the trace, which tells the four calls apart when
    // one fails.
    auto expectFits = [&](const std::string& why) {
        SCOPED_TRACE(why + ": " + price->text());
        const engine::ui::TextLayout& l = price->layout();
        const engine::ui::Rect box = price->rectTransform()->WorldRect();
        EXPECT_EQ(l.lineCount, 1);
        // The measured text must fit the label's own box, and the box in turn must lie within the
        // button; either check alone would let text spill out.
        EXPECT_LE(l.preferredSize.x, box.width);
        EXPECT_LE(l.preferredSize.y, box.height);
        EXPECT_GE(price->laidOutFontSize(), 16);  // still readable
        EXPECT_GE(box.xMin(), button.xMin());
        EXPECT_LE(box.xMax(), button.xMax());
        EXPECT_GE(box.yMin(), button.yMin());
        // World y grows upwards, so the top edge of the price has to stay at or below the bottom
        // edge of the title.
        EXPECT_LE(box.yMax(), above.yMin());  // under the title, not over it
    };

    // The first egg keeps the full size.
    expectFits("first egg");
    EXPECT_EQ(price->laidOutFontSize(), price->fontSize());
    EXPECT_EQ(q->eggImg->sprite(), MergeContent::GetMergeSprite(1));

    // The top unlock row, its offer bought many times over: the real text, and its picture.
    user.maxEggLv = ConfigManager::unLockLevelCellCount();
    const int top = ConfigManager::GetUnlockLevelCell(user.maxEggLv)->levelBuyCash;
    // Many earlier purchases push the price far up, while 1e300 coins still cover it. Were the
    // coins too few, the video face would show and the price line would not be tested.
    user.eggBuyCount[static_cast<size_t>(top - 1)] = 150;
    user.coin = 1e300;
    // The fields were written directly, which raises no event, so the button has to be told to
    // recompute.
    q->Refresh();
    ASSERT_EQ(q->state(), QuickBuyButton::State::Buy);
    EXPECT_EQ(q->aimLv(), top);
    EXPECT_EQ(q->eggImg->sprite(), MergeContent::GetMergeSprite(top));
    expectFits("top offer");

    // Whatever the count, the widest text of that level: the widest number ("1000.00", a power
    // of 1000 shown one step down) with the widest suffix, and the text of an overflowed price.
    const std::string level = " LV." + std::to_string(top);
    std::string widest;
    float widestWidth = 0;
    // Measures with the label's own size and weight but without wrapping, so the result is the
    // full width of a single line before any shrinking.
    engine::ui::TextSettings wide;
    wide.fontSize = price->fontSize();
    wide.bold = price->bold();
    wide.wrap = false;
    // Measures each suffix instead of picking the longest, since letters differ in width and two
    // suffixes of equal length can differ too.
    for (int k = 0; k < 525; ++k) {
        const std::string t = "1000.00" + unitsConfig::getInstace().getCell(k)->unit + level;
        const float w = engine::ui::LayOutText(t, wide).preferredSize.x;
        if (w > widestWidth) widestWidth = w, widest = t;
    }
    // Writes to the label directly, past the button's own price, because no purchase count is
    // known to produce exactly this text.
    price->SetText(widest);
    expectFits("widest suffix");
    // Proves that the widest text really puts the shrinking to the test; if it fitted at full
    // size, the check above would say little.
    EXPECT_LT(price->laidOutFontSize(), price->fontSize());  // it had to shrink
    // A price that grows beyond the range of a double becomes infinity, and its text has to fit as
    // well.
    price->SetText(NumFormatUtil::BigNumToString(std::numeric_limits<double>::infinity()) + level);
    expectFits("overflowed price");
}

TEST_F(QuickBuyTest, AWatchedVideoPaysThePriceOfOneOfferedEgg) {
    auto ads = adtest::FakeAdBridge::Install();
    const RewardVideoNotify& shown = ads->video;
    const int& videos = ads->rewardShows;
    ads->SetRewardReady(true);
    auto& user = PlayerData::userInfo();
    user.ConsumeCoin(user.coin, "");
    QuickBuyButton* q = quickBuy();
    ASSERT_TRUE(q->videoPanel->interactable());
    Tap(q);
    ASSERT_EQ(videos, 1);
    EXPECT_DOUBLE_EQ(user.coin, 0);  // nothing before the reward
    shown.onAdReward();
    EXPECT_DOUBLE_EQ(user.coin, Row(1).priceInit);
    EXPECT_EQ(Station(1)->lv(), 0);  // coins, not an egg
}

// A run of quick taps that spends the last coins must not turn its next tap into a video: the
// video face waits until the finger has been off the button for half a second.
TEST_F(QuickBuyTest, ATapRightAfterTheLastAffordableBuyCannotStartAVideo) {
    auto ads = adtest::FakeAdBridge::Install();
    const int& videos = ads->rewardShows;
    ads->SetRewardReady(true);
    auto& user = PlayerData::userInfo();
    QuickBuyButton* q = quickBuy();
    user.coin = q->needMoney();  // exactly one egg

    Tap(q);
    ASSERT_EQ(Station(1)->lv(), 1);
    EXPECT_EQ(q->state(), QuickBuyButton::State::Video);
    EXPECT_TRUE(q->videoFaceHeld());
    EXPECT_TRUE(q->buyPanel->activeSelf());
    EXPECT_FALSE(q->videoPanel->gameObject()->activeSelf());

    // Taps close after one another, and a finger resting on the button, keep the face held.
    for (int i = 0; i < 3; ++i) {
        app.Advance(0.3);
        Tap(q);
    }
    EXPECT_EQ(videos, 0);
    EXPECT_EQ(Toast(), QuickBuyButton::NOT_ENOUGH_COINS);
    auto& es = engine::input::EventSystem::Current();
    es.InjectPointerDown(CenterOf(q));
    app.Step();
    app.Advance(2);
    EXPECT_TRUE(q->videoFaceHeld());
    es.InjectPointerUp(CenterOf(q));  // released: the click itself is swallowed too
    app.Step();
    EXPECT_EQ(videos, 0);

    app.Advance(0.6);
    EXPECT_FALSE(q->videoFaceHeld());
    EXPECT_FALSE(q->buyPanel->activeSelf());
    EXPECT_TRUE(q->videoPanel->gameObject()->activeSelf());
    Tap(q);
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(Station(2)->lv(), 0);
}

// Coins running short with no finger near the button show the video face at once.
TEST_F(QuickBuyTest, CoinsSpentElsewhereShowTheVideoFaceAtOnce) {
    auto& user = PlayerData::userInfo();
    QuickBuyButton* q = quickBuy();
    app.Advance(1);
    user.ConsumeCoin(user.coin, "");
    EXPECT_FALSE(q->videoFaceHeld());
    EXPECT_TRUE(q->videoPanel->gameObject()->activeSelf());
}

TEST_F(QuickBuyTest, ABuyAtGuideStepOneMovesTheGuideToStepTwo) {
    std::vector<int> steps;
    UpwardCalls::Current().showGuideStep = [&](int s) { steps.push_back(s); };
    PlayerData::userInfo().coin = 1e6;
    PlayerData::counterInfo().userGuideStep = 1;
    Tap(quickBuy());
    PlayerData::counterInfo().userGuideStep = 2;
    Tap(quickBuy());
    EXPECT_EQ(steps, std::vector<int>{2});
    EXPECT_EQ(Station(2)->lv(), 1);
}

TEST_F(QuickBuyTest, AFullBoardRefusesWithAMessageAndTakesNothing) {
    // Fills all twelve places, so no purchase can find a free one.
    SetBoard({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    auto& user = PlayerData::userInfo();
    const double coin = user.coin;
    Tap(quickBuy());
    EXPECT_DOUBLE_EQ(user.coin, coin);
    // The count must stay at 0 as well, or the refused tap would still raise the price.
    EXPECT_EQ(user.eggBuyCount[0], 0);
    EXPECT_EQ(Toast(), "无空余位置");
}

class ShopTest : public shoptest::ShopFixture {};

TEST_F(ShopTest, TheShopButtonOpensTheListWithTheCoinsShown) {
    auto& user = PlayerData::userInfo();
    user.coin = 12345;
    ShopDialog* shop = OpenShop();
    ASSERT_TRUE(shop);
    EXPECT_TRUE(DialogManager::IsDialogShowing<ShopDialog>());
    const int eggs = ConfigManager::upGradeItemCellCount();
    // A row holds two eggs and an odd last egg gets a row to itself: 7 eggs give (7 + 1) / 2 = 4
    // rows.
    EXPECT_EQ(shop->rowCount(), (eggs + 1) / 2);
    EXPECT_EQ(shop->loopListView->itemCount(), shop->rowCount());
    EXPECT_EQ(shop->moneyText->text(), NumFormatUtil::BigNumToString(12345));
    user.AddCoin(1000, "");
    // The open dialog follows a coin change at once: 12345 + 1000 = 13345.
    EXPECT_EQ(shop->moneyText->text(), NumFormatUtil::BigNumToString(13345));

    // Closed and opened again, the same instance shows the current coins.
    Tap(shop->closeBtn.Get());
    app.Frames(2);
    EXPECT_FALSE(DialogManager::IsDialogShowing<ShopDialog>());
    // These coins arrive while the dialog is closed. Since the instance is reused, its text must
    // be brought up to date on opening: 13345 + 5 = 13350.
    user.AddCoin(5, "");
    EXPECT_EQ(OpenShop(), shop);
    EXPECT_EQ(shop->moneyText->text(), NumFormatUtil::BigNumToString(13350));
}

TEST_F(ShopTest, EachLevelShowsItsStateForTheHighestLevel) {
    auto& user = PlayerData::userInfo();
    user.maxEggLv = 10;  // unlock row 10 sells levels up to 7 for coins and up to 9 for diamonds
    // Pins the two limits the cases rely on, so a change in the config table fails here and not in
    // a puzzling cell check.
    ASSERT_EQ(ConfigManager::GetUnlockLevelCell(10)->levelBuyCash, 7);
    ASSERT_EQ(ConfigManager::GetUnlockLevelCell(10)->levelBuyStar, 9);
    user.coin = Row(7).priceInit;  // enough for 7, not for 8's coin price
    // Exactly enough for level 8 and too little for level 9, which gives one clickable and one
    // greyed diamond cell.
    user.diamond = Row(8).priceDiamond;
    ShopDialog* shop = OpenShop();
    ASSERT_TRUE(shop);
    using S = ShopCellItem::State;
    struct Case {
        int level;
        S state;
        bool clickable;
    };
    const int last = ConfigManager::upGradeItemCellCount();  // beyond the unlock rows
    ASSERT_GT(last, ConfigManager::unLockLevelCellCount());
    // The cases sit at the edges: 7 is the last level for coins and 9 the last for diamonds. Level
    // 10 has been reached but lies past both limits, so it is locked.
    const Case cases[] = {{1, S::MoneyBuy, true},   {7, S::MoneyBuy, true},
                          {8, S::DiamondBuy, true}, {9, S::DiamondBuy, false},
                          {10, S::Lock, false},     {last, S::None, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ShopCellItem* cell = Cell(shop, c.level);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->state(), c.state);
        const bool buyShown = c.state == S::MoneyBuy || c.state == S::DiamondBuy;
        EXPECT_EQ(cell->buyBtn->gameObject()->activeSelf(), buyShown);
        // A hidden button's clickability means nothing, so it is checked just for the two states
        // that show it.
        if (buyShown) {
            EXPECT_EQ(cell->buyBtn->interactable(), c.clickable);
        }
        EXPECT_EQ(cell->lockBtn->gameObject()->activeSelf(), c.state == S::Lock);
        EXPECT_EQ(cell->moreImg->gameObject()->activeSelf(), c.state == S::None);
        switch (c.state) {
            case S::MoneyBuy:
                // Nothing has been bought yet, so the price is still the initial one from the
                // table.
                EXPECT_EQ(cell->priceText->text(),
                          NumFormatUtil::BigNumToString(Row(c.level).priceInit));
                EXPECT_EQ(cell->priceTypeImg->sprite(), cell->priceMoneySprite);
                EXPECT_EQ(cell->eggNameText->text(), Row(c.level).name);
                EXPECT_FLOAT_EQ(cell->eggImgUIEffect->strength(), 0);
                break;
            case S::DiamondBuy:
                EXPECT_EQ(cell->priceText->text(), std::to_string(Row(c.level).priceDiamond));
                EXPECT_EQ(cell->priceTypeImg->sprite(), cell->priceDiamondSprite);
                break;
            case S::Lock:
                // A locked egg keeps its name hidden but still shows its level and its diamond
                // price.
                EXPECT_EQ(cell->eggNameText->text(), "");
                EXPECT_EQ(cell->priceText->text(), std::to_string(Row(c.level).priceDiamond));
                EXPECT_FLOAT_EQ(cell->eggImgUIEffect->strength(), 1);  // a silhouette
                break;
            default:
                EXPECT_FALSE(cell->eggImg->gameObject()->activeSelf());
                break;
        }
        if (c.state != S::None) {
            EXPECT_EQ(cell->lvText->text(), "Lv" + std::to_string(c.level));
        }
    }

    // Clickability follows the balances while the shop is open.
    ShopCellItem* nine = Cell(shop, 9);
    // Added to what was there, this surely covers level 9, and its button must wake up without the
    // shop being reopened.
    user.AddDiamond(Row(9).priceDiamond, "");
    EXPECT_TRUE(nine->buyBtn->interactable());
    ShopCellItem* seven = Cell(shop, 7);
    // The balance was exactly the price of level 7, so a single coin less has to grey the button.
    user.ConsumeCoin(1, "");
    EXPECT_FALSE(seven->buyBtn->interactable());
}

TEST_F(ShopTest, ALevelAboveTheHighestIsLockedEvenWhereDiamondsWouldBuyIt) {
    // Unlock row 5 lets diamonds buy up to level 8, beyond the highest level reached.
    ConfigManager::SetTextSource([](std::string_view name) -> std::optional<std::string> {
        // Passes the real config texts through and changes one row of one table, so the rest of
        // the config stays as it is.
        auto text = engine::resources::Resources::Current().LoadText(name);
        if (text && name == ConfigManager::UnlockLevelName) {
            // The leading newline ties the match to the start of a row; without it a row such as
            // 15,5,3,3,4 would match too.
            const auto at = text->find("\n5,5,3,3,4");
            // If the expected row is gone, no text is returned, and the assertions after loading
            // stop the test before it can run on an unpatched table.
            if (at == std::string::npos) return std::nullopt;
            // The searched text is 10 characters long, counting the newline. The last two numbers
            // change from 3 and 4 to 2 and 8: coins now buy up to level 2 and diamonds up to level
            // 8.
            text->replace(at, 10, "\n5,5,3,2,8");
        }
        return text;
    });
    ASSERT_TRUE(ConfigManager::LoadConfigNow());
    ASSERT_EQ(ConfigManager::GetUnlockLevelCell(5)->levelBuyStar, 8);
    PlayerData::userInfo().maxEggLv = 5;
    ShopDialog* shop = OpenShop();
    using S = ShopCellItem::State;
    // Levels 3 and 5 are within both the diamond limit and the highest level reached. Levels 6 and
    // 8 are within the diamond limit of 8 but above the highest level of 5, so the lock wins.
    const std::pair<int, S> cases[] = {
        {2, S::MoneyBuy}, {3, S::DiamondBuy}, {5, S::DiamondBuy}, {6, S::Lock}, {8, S::Lock}};
    for (auto [level, state] : cases) EXPECT_EQ(Cell(shop, level)->state(), state) << level;
}

TEST_F(ShopTest, ACoinPurchasePlacesTheEggAndRaisesBothPrices) {
    auto& user = PlayerData::userInfo();
    user.maxEggLv = 10;
    user.coin = 1e9;
    ShopDialog* shop = OpenShop();
    ShopCellItem* cell = Cell(shop, 5);
    ASSERT_EQ(cell->state(), ShopCellItem::State::MoneyBuy);
    QuickBuyButton* q = quickBuy();
    q->Refresh();
    eventtest::EventLog log;

    Tap(cell->buyBtn.Get());
    EXPECT_EQ(Station(1)->lv(), 5);
    EXPECT_DOUBLE_EQ(user.coin, 1e9 - Row(5).priceInit);
    EXPECT_EQ(user.eggBuyCount[4], 1);
    const double next = ValueHelper::BuyEggNeedMoney(5);
    EXPECT_GT(next, Row(5).priceInit);
    EXPECT_EQ(cell->priceText->text(), NumFormatUtil::BigNumToString(next));
    EXPECT_EQ(log.events(), std::vector<std::string>{"eggshop_buy:5"});

    // Bought with coins at the level the quick-buy offers: its price rose too.
    ShopCellItem* seven = Cell(shop, 7);
    Tap(seven->buyBtn.Get());
    EXPECT_EQ(q->aimLv(), 7);
    EXPECT_DOUBLE_EQ(q->needMoney(), ValueHelper::BuyEggNeedMoney(7));
    EXPECT_GT(q->needMoney(), Row(7).priceInit);

    // A full board refuses with the message.
    SetBoard({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const double coin = user.coin;
    Tap(seven->buyBtn.Get());
    EXPECT_DOUBLE_EQ(user.coin, coin);
    EXPECT_EQ(Toast(), "无空余位置");
}

TEST_F(ShopTest, DiamondTapsCloserThanHalfASecondSendOneRequest) {
    auto& user = PlayerData::userInfo();
    user.maxEggLv = 10;
    user.diamond = 1000;
    ShopDialog* shop = OpenShop();
    ShopCellItem* eight = Cell(shop, 8);
    ASSERT_EQ(eight->state(), ShopCellItem::State::DiamondBuy);
    Tap(eight->buyBtn.Get());
    ShopCellItem* nine = Cell(shop, 9);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].amount, Row(8).priceDiamond);
    EXPECT_EQ(requests[0].type, CashServerHelper::CONSUME_SHOP_EGG);
    EXPECT_EQ(requests[0].url, "http://127.0.0.1:9/api/v1/coin/consume");
    // The gap is shared by every cell.
    app.Advance(0.3);
    // Only 0.3 seconds after the first purchase, so the tap is dropped although it hits a
    // different cell.
    Tap(nine->buyBtn.Get());
    EXPECT_EQ(requests.size(), 1u);
    app.Advance(0.5);
    // Now 0.3 + 0.5 = 0.8 seconds have passed since the first purchase, and the same tap goes
    // through.
    Tap(nine->buyBtn.Get());
    EXPECT_EQ(requests.size(), 2u);

    // The answer places the egg and sets both balances from the server; no coin price moves.
    Answer(0, 0, 777, 12);
    // The answer belongs to request 0, so the egg of level 8 is placed, even though the request
    // for level 9 is still waiting.
    EXPECT_EQ(Station(1)->lv(), 8);
    EXPECT_EQ(user.diamond, 777);
    EXPECT_EQ(user.redEnvelope, 12);
    // Entry 7 belongs to level 8. The count drives the coin price, so a purchase with diamonds
    // must leave it alone.
    EXPECT_EQ(user.eggBuyCount[7], 0);
}

TEST_F(ShopTest, RefusedAndFailedDiamondPurchasesPlaceNothing) {
    auto& user = PlayerData::userInfo();
    user.maxEggLv = 10;
    user.diamond = 1000;
    ShopDialog* shop = OpenShop();
    ShopCellItem* eight = Cell(shop, 8);

    Tap(eight->buyBtn.Get());
    Answer(0, CashServerErrorCode::C_40503);
    EXPECT_EQ(Toast(), "金币不足购买 LV8 " + Row(8).name + "失败");

    // Other failures go to the network-error dialog, whose retry sends the purchase again.
    std::function<void()> retry;
    UpwardCalls::Current().showNetworkError = [&](std::function<void()> r, std::function<void()>) {
        retry = std::move(r);
    };
    app.Advance(0.6);
    Tap(eight->buyBtn.Get());
    Fail(1);
    ASSERT_TRUE(retry);
    retry();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].amount, Row(8).priceDiamond);
    // The refusal ended its purchase; the retry after the lost answer is the same purchase.
    EXPECT_NE(requests[1].key, requests[0].key);
    EXPECT_EQ(requests[2].key, requests[1].key);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Station(i)->lv(), i == 0 ? 1 : 0);
    EXPECT_EQ(user.diamond, 1000);

    // Too few diamonds: no request at all.
    user.diamond = Row(8).priceDiamond - 1;
    app.Advance(0.6);
    eight->OnBuyClick();
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(ShopTest, WithoutTheCashServerADiamondPurchaseEndsInTheNetworkErrorDialog) {
    // Replaces the recording transport with one that fails at once: the completion runs inside the
    // send call, before the tap has returned.
    CashServerHelper::SetTransport(
        [](const CashServerHelper::WireRequest&, CashServerHelper::Completion done) {
            done(false, "Connection refused");
        });
    auto& user = PlayerData::userInfo();
    user.maxEggLv = 10;
    user.diamond = 1000;
    ShopDialog* shop = OpenShop();
    Tap(Cell(shop, 8)->buyBtn.Get());
    app.Frames(2);
    NetworkErrorDialog* error = NetworkError();
    ASSERT_TRUE(error);
    EXPECT_EQ(Station(1)->lv(), 0);
    EXPECT_EQ(user.diamond, 1000);
    // Its retry sends the purchase again, and fails again into a fresh dialog.
    int sent = 0;
    CashServerHelper::SetTransport(
        [&](const CashServerHelper::WireRequest& wire, CashServerHelper::Completion done) {
            // Counts the purchase calls alone, since other requests may pass through the same
            // transport.
            if (wire.url.find("/v1/coin/consume") != std::string::npos) ++sent;
            done(false, "Connection refused");
        });
    Tap(error->retryBtn.Get());
    app.Frames(3);
    // One tap on retry sends the purchase once; it does not keep trying by itself.
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(NetworkError());
    Tap(NetworkError()->cancelBtn.Get());
    app.Frames(3);
    EXPECT_FALSE(NetworkError());
    // Cancelling closes the dialog without another attempt, so the count stays at 1.
    EXPECT_EQ(sent, 1);
}

}  // namespace
