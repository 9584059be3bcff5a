#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/store/PlayerDataInfo.h"

namespace core {

/// The wallet and the board: three balances, the egg level of every station, how many eggs of
/// each level were bought with coins, and the highest egg level reached. Every balance change
/// goes through the operations below, which raise the balance's event with the new value after
/// the change. Nothing here saves; the auto-save and the callers do.
class UserInfo : public session::PlayerDataInfo<UserInfo> {
  public:
    static constexpr const char* kKey = "UserInfo";
    static constexpr int EGG_STATION_COUNT = 12;
    static constexpr int EGG_BUY_COUNT_LENGTH = 100;

    int32_t level = 1;
    int32_t experience = 0;
    double coin = 200;
    int64_t diamond = 0;
    int64_t redEnvelope = 0;
    /// Egg level on each station; 0 = empty. A bubble is never stored (it reads as empty).
    std::vector<int32_t> stationLv = DefaultStations();
    /// Eggs of level i + 1 bought with coins, at index i.
    std::vector<int32_t> eggBuyCount = std::vector<int32_t>(EGG_BUY_COUNT_LENGTH, 0);
    int32_t maxEggLv = 1;

    /// `from` tags where a change comes from ("shop", "onekeybuy", "recycle", ...); the wallet
    /// keeps nothing of it.
    void AddCoin(double value, std::string_view from);
    /// Spends when the balance covers `value` (an equal balance does). True when spent.
    bool ConsumeCoin(double value, std::string_view from);
    void SetCoin(double money, std::string_view from);
    void AddDiamond(int64_t value, std::string_view from);
    bool ConsumeDiamond(int64_t value, std::string_view from);
    void SetDiamond(int64_t value, std::string_view from);
    void AddRedEnvelope(int64_t value, std::string_view from);
    bool ConsumeRedEnvelope(int64_t value, std::string_view from);
    void SetRedEnvelope(int64_t value, std::string_view from);

    /// Brings a stored record back into shape: both arrays at least their full length (a shorter
    /// stored array is padded with zeros; longer ones are kept), negative station levels emptied,
    /// the highest level at least 1, negative balances 0, and, once the tables are loaded, no
    /// level past the egg table's top. Safe to call again (the game start does, after the load).
    void CheckValue() override;

    ENGINE_JSON_FIELDS(UserInfo, level, experience, coin, diamond, redEnvelope, stationLv,
                       eggBuyCount, maxEggLv)

  private:
    static std::vector<int32_t> DefaultStations() {
        std::vector<int32_t> s(EGG_STATION_COUNT, 0);
        s[0] = 1;
        return s;
    }
};

}  // namespace core
