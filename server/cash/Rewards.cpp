// Diamonds earned (bubbles, the flying egg, daily tasks) and spent (shop eggs, the speed-up).
// The game proposes the amount; the server bounds it, so a tampered client cannot mint more than
// a lucky honest one.

#include "protocol/Paths.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

/// Largest diamond prize of one claim at multiplier 1 (a video doubles it).
constexpr std::int64_t kBubbleMax = 15;
constexpr std::int64_t kFlyMax = 75;
constexpr std::int64_t kTaskMax = 200;
/// Claims a day of each prize kind.
constexpr std::int64_t kPrizeClaimsPerDay = 500;
constexpr int kTaskTypes = 6;
constexpr std::int64_t kSpeedUpCost = 300;
constexpr std::int64_t kMaxSpend = 1000000;

/// The answer of a claim or a purchase: the balance its change left.
CashAnswer WithBalance(const Balance& balance) {
    return CashAnswer::Ok(engine::json::Value{{"balance", BalanceJson(balance)}});
}

struct PrizeRule {
    const char* kind;
    std::int64_t maxPerClaim;
    int amountInvalid, typeInvalid, dailyLimit;
};

/// Bubble and flying-egg prizes: "type" is the multiplier (1, or 2 after a video).
CashAnswer ClaimPrize(CashCall& call, const PrizeRule& rule) {
    const auto amount = call.Int("amount");
    const auto type = call.Int("type");
    if (!type || (*type != 1 && *type != 2))
        return CashAnswer::Refuse(rule.typeInvalid, "invalid multiplier");
    if (!amount || *amount < 1 || *amount > rule.maxPerClaim * *type)
        return CashAnswer::Refuse(rule.amountInvalid, "invalid amount");
    const std::string day = LocalDay(call.now);
    if (DailyCount(call.tx, call.userId, rule.kind, day) >= kPrizeClaimsPerDay)
        return CashAnswer::Refuse(rule.dailyLimit, "daily limit reached");
    const auto balance = ChangeBalance(call.tx, call.userId, *amount, 0);
    if (!balance) return CashAnswer::Refuse(rule.amountInvalid, "balance out of range");
    AddDailyCount(call.tx, call.userId, rule.kind, day);
    return WithBalance(*balance);
}

CashAnswer Bubble(CashCall& call) {
    return ClaimPrize(call, {"bubble", kBubbleMax, Code::BubbleAmountInvalid,
                             Code::BubbleTypeInvalid, Code::BubbleDailyLimit});
}

CashAnswer Fly(CashCall& call) {
    return ClaimPrize(
        call, {"fly", kFlyMax, Code::FlyAmountInvalid, Code::FlyTypeInvalid, Code::FlyDailyLimit});
}

/// A daily task's diamonds: once a day per task type.
CashAnswer TaskCoin(CashCall& call) {
    const auto amount = call.Int("amount");
    const auto taskType = call.Int("task_type");
    const auto fromAd = call.Int("from_ad").value_or(1);
    if (!taskType || *taskType < 1 || *taskType > kTaskTypes)
        return CashAnswer::Refuse(Code::TaskTypeInvalid, "invalid task type");
    const std::int64_t multiplier = fromAd == 2 ? 2 : 1;
    if (!amount || *amount < 1 || *amount > kTaskMax * multiplier)
        return CashAnswer::Refuse(Code::TaskAmountInvalid, "invalid amount");
    const std::string kind = "task:" + std::to_string(*taskType);
    const std::string day = LocalDay(call.now);
    if (DailyCount(call.tx, call.userId, kind, day) > 0)
        return CashAnswer::Refuse(Code::TaskClaimedToday, "already claimed today");
    const auto balance = ChangeBalance(call.tx, call.userId, *amount, 0);
    if (!balance) return CashAnswer::Refuse(Code::TaskAmountInvalid, "balance out of range");
    AddDailyCount(call.tx, call.userId, kind, day);
    return WithBalance(*balance);
}

/// Spending: type 2 a shop egg (any price), type 1 the speed-up (its fixed price).
CashAnswer Consume(CashCall& call) {
    const auto amount = call.Int("amount");
    const auto type = call.Int("type");
    if (!type || (*type != 1 && *type != 2))
        return CashAnswer::Refuse(Code::ConsumeTypeInvalid, "invalid type");
    if (!amount || *amount < 1 || *amount > kMaxSpend || (*type == 1 && *amount != kSpeedUpCost))
        return CashAnswer::Refuse(Code::ConsumeAmountInvalid, "invalid amount");
    const auto balance = ChangeBalance(call.tx, call.userId, -*amount, 0);
    if (!balance) return CashAnswer::Refuse(Code::ConsumeNoDiamonds, "not enough diamonds");
    return WithBalance(*balance);
}

}  // namespace

engine::Status InstallRewards(Router& router, ServerContext& context) {
    AddCashOperation(router, context, protocol::path::BubbleCoin, Bubble);
    AddCashOperation(router, context, protocol::path::FlyCoin, Fly);
    AddCashOperation(router, context, protocol::path::TaskCoin, TaskCoin);
    AddCashOperation(router, context, protocol::path::ConsumeCoin, Consume);
    return {};
}

}  // namespace server::cash
