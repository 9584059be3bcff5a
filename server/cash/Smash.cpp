// The smash-egg draw: coupons bounded by the player's highest egg level (from the last progress
// snapshot), or coins, whose amount the game picks itself.

#include <algorithm>

#include "protocol/Paths.h"
#include "protocol/Smash.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

using namespace protocol::smash;

/// Chance in percent that a try after the first draws coupons (the first always does: the
/// first-run guide shows a coupon prize).
constexpr std::int64_t kCouponPercent = 60;

CashAnswer SmashDraw(CashCall& call) {
    const auto type = call.Int("type");
    if (!type || (*type != kTryFree && *type != kTryBought && *type != kTryVideo))
        return CashAnswer::Refuse(Code::SmashTypeInvalid, "invalid try");
    const std::string day = LocalDay(call.now);
    if (*type == kTryBought) {
        if (DailyCount(call.tx, call.userId, "smash:bought", day) >= kBoughtTriesPerDay)
            return CashAnswer::Refuse(Code::SmashTypeInvalid, "daily limit of bought tries");
        if (!ChangeBalance(call.tx, call.userId, -kBoughtTryCost, 0))
            return CashAnswer::Refuse(Code::SmashNoDiamonds, "not enough diamonds");
        AddDailyCount(call.tx, call.userId, "smash:bought", day);
    }
    auto st = call.tx.Prepare("SELECT max_egg_lv, smash_count FROM accounts WHERE user_id = ?");
    st.Bind(1, call.userId);
    if (!st.Step()) return CashAnswer::Refuse(Code::ServerError, "no account");
    const std::int64_t highest = st.Int(0);
    const std::int64_t tries = st.Int(1);

    const bool coupons = tries == 0 || call.context.Draw(1, 100) <= kCouponPercent;
    std::int64_t amount = 0;
    if (coupons) {
        const std::int64_t top = MaxCoupons(highest);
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
        {"type", coupons ? kPrizeCoupons : kPrizeCoins},
        {"amount", amount},
        {"balance", BalanceJson(ReadBalance(call.tx, call.userId).value_or(Balance{}))}});
}

}  // namespace

engine::Status InstallSmash(Router& router, ServerContext& context) {
    AddCashOperation(router, context, protocol::path::Smash, SmashDraw);
    return {};
}

}  // namespace server::cash
