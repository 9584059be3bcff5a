#pragma once

namespace BaseFramework {
class TPAtlasManager;
}

namespace core {

/// The board's two economic figures: income per second and the coin price of an egg.
class ValueHelper {
  public:
    /// Sums the `profit` of every stored station level above 0, keeps and returns it. A level
    /// without an egg row earns nothing (and is logged).
    static double RefreshAllEarns();
    /// The last computed income per second (computed on first use).
    static double earnMoneyPerSecond();
    /// priceInit x priceRate^(eggs of `level` bought with coins), the power in single precision
    /// (so it turns infinite past the float range). Infinite for a level without an egg row.
    static double BuyEggNeedMoney(int level);
    /// levelBuyCash of the unlock row for the current highest level.
    static int MaxCanUseMoneyBuyLevel();
    static double BuyMaxLevelEggNeedMoney();
};

/// Process-wide flags and managers of the running game.
class Global {
  public:
    /// The sprite-atlas manager, made and registered in DataHub on first use.
    static BaseFramework::TPAtlasManager& tpMgr();
    /// While set, stations earn twice as fast. Never stored.
    static bool isSpeedUp();
    static void SetSpeedUp(bool on);
};

}  // namespace core
