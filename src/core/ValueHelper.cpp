/*
 * Computes the board's income and egg prices from UserInfo's levels and counts and ConfigManager's
 * tables, and holds the speed-up flag. Income is summed on request and cached in
 * application-scoped state; a change to stationLv shows only after RefreshAllEarns runs again. The
 * speed-up flag shares that state but does not enter the sum. Prices are worked out afresh on each
 * call.
 */
#include "core/ValueHelper.h"

#include <cmath>
#include <limits>
#include <string>

#include "_Base/dialogs/DataHub.h"
#include "_Base/resources/TPAtlasManager.h"
#include "core/ConfigManager.h"
#include "core/GameLog.h"
#include "core/UserInfo.h"
#include "engine/core/App.h"

namespace core {

namespace {
struct EconomyState {
    double earnMoneyPerSecond = 0;
    // Tells a sum of 0 from one not yet made.
    bool computed = false;
    bool isSpeedUp = false;
};
EconomyState& State() {
    return engine::App::Current().State<EconomyState>();
}
}  // namespace

double ValueHelper::RefreshAllEarns() {
    double sum = 0;
    for (int32_t lv : UserInfo::instance().stationLv) {
        if (lv <= 0) continue;
        // Levels count from 1 and rows from 0, so level 1 reads row 0.
        if (const UpGradeItemCell* row = ConfigManager::FindUpGradeItem(lv - 1)) {
            sum += row->profit;
        } else {
            gamelog::Warn("ValueHelper", "no egg row for station level " + std::to_string(lv));
        }
    }
    EconomyState& s = State();
    s.earnMoneyPerSecond = sum;
    s.computed = true;
    return sum;
}

double ValueHelper::earnMoneyPerSecond() {
    if (!State().computed) RefreshAllEarns();
    return State().earnMoneyPerSecond;
}

double ValueHelper::BuyEggNeedMoney(int level) {
    const UpGradeItemCell* row = ConfigManager::FindUpGradeItem(level - 1);
    if (!row) {
        gamelog::Error("ValueHelper", "no egg row for level " + std::to_string(level));
        // An infinite price exceeds any finite balance, so UserInfo::ConsumeCoin refuses it.
        return std::numeric_limits<double>::infinity();
    }
    const auto& counts = UserInfo::instance().eggBuyCount;
    // A level past the end of the array counts as 0 bought. With priceInit 100, priceRate 1.5 and
    // 2 bought, the power is 2.25 and the price 225.
    int32_t n = level - 1 < static_cast<int>(counts.size()) ? counts[level - 1] : 0;
    // The power is a single-precision value, as the price has always been computed.
    float power =
        static_cast<float>(std::pow(static_cast<double>(row->priceRate), static_cast<double>(n)));
    return static_cast<double>(power) * row->priceInit;
}

int ValueHelper::MaxCanUseMoneyBuyLevel() {
    int maxEggLv = UserInfo::instance().maxEggLv;
    auto row = ConfigManager::GetUnlockLevelCell(maxEggLv);
    if (!row) {
        int count = ConfigManager::unLockLevelCellCount();
        gamelog::Error("ValueHelper", "no unlock row for highest level " +
                                          std::to_string(maxEggLv) + "; using the nearest row");
        if (count == 0) return 1;
        // A level below 1 takes the first row, any other the last: with 50 rows, level 60 uses the
        // row of level 50.
        row = ConfigManager::GetUnlockLevelCell(maxEggLv < 1 ? 1 : count);
    }
    return row->levelBuyCash;
}

double ValueHelper::BuyMaxLevelEggNeedMoney() {
    return BuyEggNeedMoney(MaxCanUseMoneyBuyLevel());
}

bool Global::isSpeedUp() {
    return State().isSpeedUp;
}
void Global::SetSpeedUp(bool on) {
    State().isSpeedUp = on;
}

BaseFramework::TPAtlasManager& Global::tpMgr() {
    using BaseFramework::DataHub;
    using BaseFramework::TPAtlasManager;
    if (auto* m = DataHub::Get<TPAtlasManager>()) return *m;
    auto made = std::make_shared<TPAtlasManager>();
    // The local shared_ptr ends at return, so the returned reference relies on DataHub keeping its
    // share.
    DataHub::Register(made);
    return *made;
}

}  // namespace core
