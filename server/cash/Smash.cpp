// The smash-egg draw: coupons bounded by the player's highest egg level (from the last progress
// snapshot), or coins, whose amount the game picks itself.

#include <algorithm>
#include <array>

#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

/// Largest coupon prize by highest egg level (index = level - 1); the game lists the same table
/// to the player.
constexpr std::array<std::int64_t, 50> kMaxReward = {
    2000,  2000,  2000,  2000,  2000,  2000,  2100,  2200,  2400,  2500,  2800,  3100,  3400,
    3700,  4000,  4300,  4600,  4900,  5200,  5500,  6000,  6500,  7000,  7500,  8000,  8500,
    9000,  9500,  10000, 10500, 11500, 12500, 13500, 14500, 15500, 16500, 17500, 18500, 19500,
    20500, 22500, 24500, 26500, 28500, 30500, 32500, 34500, 36500, 38500, 40500};

constexpr int kFree = 1, kBought = 2, kVideo = 3;
constexpr std::int64_t kBoughtCost = 200;
constexpr std::int64_t kBoughtPerDay = 10;
/// Chance in percent that a try after the first draws coupons (the first always does: the
/// first-run guide shows a coupon prize).
constexpr std::int64_t kCouponPercent = 60;
constexpr int kCoupons = 2, kCoins = 1;

CashAnswer SmashDraw(CashCall& call) {
    const auto type = call.Int("type");
    if (!type || (*type != kFree && *type != kBought && *type != kVideo))
        return CashAnswer::Refuse(Code::SmashTypeInvalid, "invalid try");
    const std::string day = LocalDay(call.now);
    if (*type == kBought) {
        if (DailyCount(call.tx, call.userId, "smash:bought", day) >= kBoughtPerDay)
            return CashAnswer::Refuse(Code::SmashTypeInvalid, "daily limit of bought tries");
        if (!ChangeBalance(call.tx, call.userId, -kBoughtCost, 0))
            return CashAnswer::Refuse(Code::SmashNoDiamonds, "not enough diamonds");
        AddDailyCount(call.tx, call.userId, "smash:bought", day);
    }
    auto st = call.tx.Prepare("SELECT max_egg_lv, smash_count FROM accounts WHERE user_id = ?");
    st.Bind(1, call.userId);
    if (!st.Step()) return CashAnswer::Refuse(Code::ServerError, "no account");
    const std::int64_t level = std::clamp<std::int64_t>(st.Int(0), 1, kMaxReward.size());
    const std::int64_t tries = st.Int(1);

    const bool coupons = tries == 0 || call.context.Draw(1, 100) <= kCouponPercent;
    std::int64_t amount = 0;
    if (coupons) {
        const std::int64_t top = kMaxReward[static_cast<std::size_t>(level - 1)];
        amount = call.context.Draw(std::max<std::int64_t>(1, top / 5), top);
        if (!ChangeBalance(call.tx, call.userId, 0, amount))
            return CashAnswer::Refuse(Code::ServerError, "balance out of range");
    }
    auto count =
        call.tx.Prepare("UPDATE accounts SET smash_count = smash_count + 1 WHERE user_id = ?");
    count.Bind(1, call.userId);
    count.Run();
    // The operator's console charts the draws and the coupons they hand out per day.
    AddDailyCount(call.tx, call.userId, "smash", day);
    if (amount > 0) AddDailyCount(call.tx, call.userId, "smash:coupons", day, amount);
    return CashAnswer::Ok(engine::json::Value{
        {"type", coupons ? kCoupons : kCoins},
        {"amount", amount},
        {"balance", BalanceJson(ReadBalance(call.tx, call.userId).value_or(Balance{}))}});
}

}  // namespace

engine::Status InstallSmash(Router& router, ServerContext& context) {
    AddCashOperation(router, context, "/v1/plovery/smash", SmashDraw);
    return {};
}

}  // namespace server::cash
