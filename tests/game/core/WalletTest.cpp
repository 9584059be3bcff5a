/*
 * Checks the player's balances and the income and price figures worked out from the board and the
 * config tables. The fixture feeds small tables in place of the real ones and records each balance
 * event in order, so a test can compare whole event lists. Tests write board levels and buy counts
 * straight into the user record. Income is a kept figure, so after such a write it has to be
 * refreshed before it is read, while prices follow the buy counts at the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/UserInfo.h"
#include "core/ValueHelper.h"
#include "engine/core/App.h"

using core::ConfigManager;
using core::Const;
using core::UserInfo;
using core::ValueHelper;

using BaseFramework::EventHandler;
using BaseFramework::EventManager;

namespace {

// Three heading lines come before the data. The fifth cell is the profit, the sixth the base price
// and the seventh the price growth per purchase, so level 3 earns 7 and doubles in price each
// time.
const char* kEggs =
    "h\nh\nh\n"
    "1,1,s,一,1,100,1.1,10,1,50,1\n"
    "2,2,s,二,3,300,1.2,20,1,150,1\n"
    "3,3,s,三,7,1000,2,30,1,500,1\n"
    "4,4,s,四,20,5000,1.5,40,1,2000,1\n";
// The row for highest level 3 allows buying level 2, and the two rows before it allow level 1.
const char* kUnlock = "h\nh\nh\n1,1,1,1,1\n2,2,1,1,1\n3,3,1,2,2\n";

class WalletTest : public ::testing::Test {
  protected:
    engine::App app;
    std::vector<double> money;
    std::vector<int64_t> diamonds, coupons;

    void SetUp() override {
        // The source must be set before the load below, which reads through it. Other tables get
        // headings without data, which is enough for the load to succeed.
        ConfigManager::SetTextSource([](std::string_view name) -> std::optional<std::string> {
            if (name == ConfigManager::UpgradeItemName) return kEggs;
            if (name == ConfigManager::UnlockLevelName) return kUnlock;
            return "h\nh\nh\n";
        });
        ASSERT_TRUE(ConfigManager::LoadConfigNow());
        EventManager::AddEvent<double>(
            Const::EventKey::ON_MONEY_CHANGE,
            EventHandler<double>::Bind(this, 1, [this](double v) { money.push_back(v); }));
        EventManager::AddEvent<int64_t>(
            Const::EventKey::ON_DIAMOND_CHANGE,
            EventHandler<int64_t>::Bind(this, 2, [this](int64_t v) { diamonds.push_back(v); }));
        EventManager::AddEvent<int64_t>(
            "ON_REDENVRLOPE_CHANGE",
            EventHandler<int64_t>::Bind(this, 3, [this](int64_t v) { coupons.push_back(v); }));
    }
    UserInfo& user() { return UserInfo::instance(); }
};

TEST_F(WalletTest, AFreshRecordHoldsTheStartingBoard) {
    UserInfo fresh;
    EXPECT_EQ(fresh.coin, 200);
    EXPECT_EQ(fresh.level, 1);
    EXPECT_EQ(fresh.maxEggLv, 1);
    EXPECT_EQ(fresh.stationLv, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fresh.eggBuyCount, std::vector<int32_t>(100, 0));
}

TEST_F(WalletTest, CoinOperationsRaiseTheNewBalanceAfterTheChange) {
    user().AddCoin(50, "");
    // The start balance of 200 plus 50 makes 250.
    EXPECT_TRUE(user().ConsumeCoin(250, "shop"));  // exactly the balance
    EXPECT_EQ(user().coin, 0);
    EXPECT_FALSE(user().ConsumeCoin(0.01, "shop"));
    user().SetCoin(0, "");  // raised even though nothing changes
    // The refused purchase of 0.01 raised nothing, so there are three events for four calls.
    EXPECT_EQ(money, (std::vector<double>{250, 0, 0}));
}

TEST_F(WalletTest, WholeNumberCurrenciesRaiseTheirOwnKeys) {
    user().AddDiamond(300, "");
    EXPECT_TRUE(user().ConsumeDiamond(300, ""));
    EXPECT_FALSE(user().ConsumeDiamond(1, ""));
    user().SetDiamond(7, "");
    user().SetDiamond(7, "");
    user().AddRedEnvelope(10000, "");
    EXPECT_FALSE(user().ConsumeRedEnvelope(10001, ""));
    EXPECT_TRUE(user().ConsumeRedEnvelope(10000, ""));
    user().SetRedEnvelope(5, "");
    // The refused withdrawal is missing from the list, while setting 7 twice appears twice.
    EXPECT_EQ(diamonds, (std::vector<int64_t>{300, 0, 7, 7}));
    EXPECT_EQ(coupons, (std::vector<int64_t>{10000, 0, 5}));
    EXPECT_TRUE(money.empty());
}

TEST_F(WalletTest, IncomeSumsTheProfitOfEveryStoredEgg) {
    EXPECT_DOUBLE_EQ(ValueHelper::earnMoneyPerSecond(), 1.0);  // computed on first use
    user().stationLv = std::vector<int32_t>(12, 0);
    EXPECT_EQ(ValueHelper::RefreshAllEarns(), 0.0);
    user().stationLv[3] = 3;
    user().stationLv[7] = 3;
    // Two eggs of level 3 at a profit of 7 each.
    EXPECT_DOUBLE_EQ(ValueHelper::RefreshAllEarns(), 14.0);
    user().stationLv[0] = 99;  // no such row: earns nothing
    EXPECT_DOUBLE_EQ(ValueHelper::RefreshAllEarns(), 14.0);
    EXPECT_DOUBLE_EQ(ValueHelper::earnMoneyPerSecond(), 14.0);
}

TEST_F(WalletTest, PriceGrowsWithASinglePrecisionPower) {
    // Buy counts are indexed by level minus one: no purchase yet means growth to the power 0, so
    // the price is the base price.
    EXPECT_EQ(ValueHelper::BuyEggNeedMoney(1), 100.0);
    user().eggBuyCount[0] = 2;
    // 1.1f squared in single precision, not 1.21 in double precision.
    EXPECT_EQ(ValueHelper::BuyEggNeedMoney(1), 100.0 * static_cast<double>(1.1f * 1.1f));
    // Guards the precision itself: doing the power in double would shift prices by a small amount.
    EXPECT_NE(ValueHelper::BuyEggNeedMoney(1), 100.0 * 1.1 * 1.1);
    user().eggBuyCount[2] = 200;  // 2^200 is past the float range
    EXPECT_TRUE(std::isinf(ValueHelper::BuyEggNeedMoney(3)));
    EXPECT_TRUE(std::isinf(ValueHelper::BuyEggNeedMoney(9)));  // no such level: never affordable
}

TEST_F(WalletTest, QuickBuyLevelFollowsTheUnlockRowOfTheHighestLevel) {
    EXPECT_EQ(ValueHelper::MaxCanUseMoneyBuyLevel(), 1);
    EXPECT_EQ(ValueHelper::BuyMaxLevelEggNeedMoney(), 100.0);
    user().maxEggLv = 3;
    EXPECT_EQ(ValueHelper::MaxCanUseMoneyBuyLevel(), 2);
    user().eggBuyCount[1] = 1;
    // One earlier purchase of level 2 raises its price once, from 300 to about 360.
    EXPECT_DOUBLE_EQ(ValueHelper::BuyMaxLevelEggNeedMoney(), 300.0 * static_cast<double>(1.2f));
    user().maxEggLv = 9;  // beyond the table: the last row
    EXPECT_EQ(ValueHelper::MaxCanUseMoneyBuyLevel(), 2);
}

}  // namespace
