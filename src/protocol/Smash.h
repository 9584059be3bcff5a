#pragma once

#include <array>
#include <cstdint>

/// What the smash-egg draw ("/v1/plovery/smash") means on both ends.
namespace protocol::smash {

/// The "type" of a try: how the player paid for it.
inline constexpr int32_t kTryFree = 1;
inline constexpr int32_t kTryBought = 2;
inline constexpr int32_t kTryVideo = 3;

/// The answer's "type": what the draw handed out.
inline constexpr int32_t kPrizeCoins = 1;
inline constexpr int32_t kPrizeCoupons = 2;

/// Diamonds a bought try costs, and bought tries a player has a day.
inline constexpr int32_t kBoughtTryCost = 200;
inline constexpr int32_t kBoughtTriesPerDay = 10;

/// Highest egg levels the prize table covers.
inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 50;

/// The largest coupon prize for each highest egg level (index = level - 1). The server draws at
/// most this; the game lists it to the player, so the two must never differ.
inline constexpr std::array<int32_t, kLastLevel> kMaxCoupons = {
    2000,  2000,  2000,  2000,  2000,  2000,  2100,  2200,  2400,  2500,  2800,  3100,  3400,
    3700,  4000,  4300,  4600,  4900,  5200,  5500,  6000,  6500,  7000,  7500,  8000,  8500,
    9000,  9500,  10000, 10500, 11500, 12500, 13500, 14500, 15500, 16500, 17500, 18500, 19500,
    20500, 22500, 24500, 26500, 28500, 30500, 32500, 34500, 36500, 38500, 40500};

/// The largest coupon prize at a highest egg level; a level outside the table counts as its
/// nearest end (a fresh account's 0, a record from a longer table).
int32_t MaxCoupons(int64_t highestLevel);

}  // namespace protocol::smash
