/*
 * Changes the three balances, tells listeners, and repairs a stored record. Add and Set write the
 * balance and then raise its event with the new total; Consume first checks that the balance
 * covers the amount, and a refusal changes nothing and raises no event. CheckValue writes the same
 * fields directly, without events, and needs ConfigManager's egg table for its last step, so it
 * has to run again once the tables are loaded.
 */
#include "core/UserInfo.h"

#include <algorithm>

#include "_Base/events/EventManager.h"
#include "core/ConfigManager.h"
#include "core/Const.h"
#include "core/GameLog.h"

namespace core {

using BaseFramework::EventManager;

void UserInfo::AddCoin(double value, std::string_view) {
    coin += value;
    EventManager::InvokeEvent<double>(Const::EventKey::ON_MONEY_CHANGE, coin);
}

bool UserInfo::ConsumeCoin(double value, std::string_view) {
    if (value > coin) return false;
    coin -= value;
    EventManager::InvokeEvent<double>(Const::EventKey::ON_MONEY_CHANGE, coin);
    return true;
}

void UserInfo::SetCoin(double money, std::string_view) {
    coin = money;
    EventManager::InvokeEvent<double>(Const::EventKey::ON_MONEY_CHANGE, coin);
}

void UserInfo::AddDiamond(int64_t value, std::string_view) {
    diamond += value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_DIAMOND_CHANGE, diamond);
}

bool UserInfo::ConsumeDiamond(int64_t value, std::string_view) {
    if (diamond < value) return false;
    diamond -= value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_DIAMOND_CHANGE, diamond);
    return true;
}

void UserInfo::SetDiamond(int64_t value, std::string_view) {
    diamond = value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_DIAMOND_CHANGE, diamond);
}

void UserInfo::AddRedEnvelope(int64_t value, std::string_view) {
    redEnvelope += value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_REDENVELOPE_CHANGE, redEnvelope);
}

bool UserInfo::ConsumeRedEnvelope(int64_t value, std::string_view) {
    if (redEnvelope < value) return false;
    redEnvelope -= value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_REDENVELOPE_CHANGE, redEnvelope);
    return true;
}

void UserInfo::SetRedEnvelope(int64_t value, std::string_view) {
    redEnvelope = value;
    EventManager::InvokeEvent<int64_t>(Const::EventKey::ON_REDENVELOPE_CHANGE, redEnvelope);
}

void UserInfo::CheckValue() {
    if (stationLv.size() < EGG_STATION_COUNT) {
        gamelog::Warn(kKey, "stored stationLv has " + std::to_string(stationLv.size()) +
                                " entries; the missing stations are empty");
        // resize keeps the stored entries and appends zeros: 10 stored stations become 12, the
        // last two empty.
        stationLv.resize(EGG_STATION_COUNT, 0);
    }
    for (auto& lv : stationLv) {
        if (lv < 0) {
            gamelog::Warn(kKey, "stored station level " + std::to_string(lv) + " emptied");
            lv = 0;
        }
    }
    // A short array is padded without a log line; negative counts then become 0, which keeps the
    // exponent in ValueHelper::BuyEggNeedMoney at 0 or more.
    if (eggBuyCount.size() < EGG_BUY_COUNT_LENGTH) eggBuyCount.resize(EGG_BUY_COUNT_LENGTH, 0);
    for (auto& n : eggBuyCount) n = std::max(n, 0);
    if (maxEggLv < 1) maxEggLv = 1;
    // No balance is below 0: a damaged save must not leave the player in debt.
    auto notNegative = [](auto& balance, const char* name) {
        // The lambda is generic because coin is a double and the other two are int64_t. A NaN coin
        // also fails this comparison and is reset to 0.
        if (balance >= 0) return;
        gamelog::Warn(kKey, std::string("stored ") + name + " was negative; set to 0");
        balance = 0;
    };
    notNegative(coin, "coin");
    notNegative(diamond, "diamond");
    notNegative(redEnvelope, "redEnvelope");
    // Levels past the egg table's top have no row to earn or draw by; they come down to it.
    // Before the tables are loaded (count 0) this waits for the call after the load.
    const int top = ConfigManager::topEggLevel();
    // The repairs above stay in force after this early return; only the upper limit is left
    // undone.
    if (top <= 0) return;
    for (auto& lv : stationLv) {
        if (lv > top) {
            gamelog::Warn(kKey, "stored station level " + std::to_string(lv) +
                                    " is past the egg table; set to " + std::to_string(top));
            lv = top;
        }
    }
    // With a top of 40, a station at 45 and a highest level of 45 both become 40. Since top is at
    // least 1 here, maxEggLv stays at 1 or more.
    if (maxEggLv > top) maxEggLv = top;
}

}  // namespace core
