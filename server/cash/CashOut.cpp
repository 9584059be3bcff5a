// Cash rules, withdrawal applications and their history.

#include <regex>
#include <vector>

#include "protocol/Paths.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

// Turns coupons into withdrawal applications and lists them. One fixed rule table feeds both
// RuleList, which shows the offers, and Apply, which looks up the chosen rule, checks the payee
// and the limits, takes the coupons and stores an application in progress. History reads those
// applications back a page at a time, first marking old ones as paid when automatic settling is
// on. The state they share is in the database: the applications, the coupon balance and new-user
// flag of the account, and the daily "cash" count.
struct CashRule {
    std::int64_t id;
    std::string name;
    int type;  // 2: once per account, for new users
    // Coupons the rule costs: Apply takes this many from chips and stores the number as
    // freeze_amount.
    std::int64_t in_amount;
    int out_type;  // 1: WeChat, otherwise Alipay
    // Text, not a number: "0.3" is copied unchanged into the application and the answers, so
    // nothing is rounded.
    std::string out_amount;
};

// The table lives as long as the process, so Apply can keep a pointer into it.
const std::vector<CashRule>& Rules() {
    // Each rule costs 10000 coupons per unit paid out: 3000 for 0.3, 500000 for 50. Clients send
    // the ids and applications store them, so an id must not be given to a different offer.
    static const std::vector<CashRule> kRules = {
        {1, "新人专享", 2, 3000, 1, "0.3"},    {2, "微信提现", 1, 10000, 1, "1"},
        {3, "微信提现", 1, 50000, 1, "5"},     {4, "支付宝提现", 1, 100000, 2, "10"},
        {5, "支付宝提现", 1, 200000, 2, "20"}, {6, "支付宝提现", 1, 500000, 2, "50"},
    };
    return kRules;
}

constexpr int kNewUserRule = 2;
constexpr int kWechat = 1;
// Apply writes the first; History writes the second when it settles by age.
constexpr int kInProgress = kApplicationInProgress, kSucceeded = kApplicationPaid;
constexpr std::int64_t kDefaultApplicationsPerDay = 3;
// Together with the highest page index, 100000, this caps the offset at 50000000 rows.
constexpr std::int64_t kMaxPageSize = 500;
/// Longest payee name or account kept (the game's forms take far less).
constexpr std::size_t kMaxAccountText = 128;

/// A mainland mobile number as the player types it (the "86" is not sent here).
bool IsMobile(const std::string& s) {
    static const std::regex kMobile("1[0-9]{10}");
    return std::regex_match(s, kMobile);
}

// For "  ab " the first kept position is 2 and the last is 3, so 3 - 2 + 1 = 2 characters remain.
// A text of blanks alone has no first position and returns early.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsEmail(const std::string& s) {
    static const std::regex kEmail(R"([^@\s]+@[^@\s]+\.[^@\s]+)");
    return std::regex_match(s, kEmail);
}

CashAnswer RuleList(CashCall&) {
    auto items = engine::json::Value::array();
    for (const auto& r : Rules())
        items.push_back(engine::json::Value{{"id", r.id},
                                            {"name", r.name},
                                            {"type", r.type},
                                            {"in_amount", r.in_amount},
                                            {"out_type", r.out_type},
                                            {"out_amount", r.out_amount},
                                            {"current", ""}});
    return CashAnswer::Ok(engine::json::Value{{"items", std::move(items)}});
}

// The checks come first and the coupons are taken by the last step that can refuse, so the writes
// after it belong to an accepted application.
CashAnswer Apply(CashCall& call) {
    const auto id = call.Int("cash_config_id");
    const CashRule* rule = nullptr;
    // A missing or unreadable id matches no rule and is refused like an unknown one.
    for (const auto& r : Rules())
        if (id && r.id == *id) rule = &r;
    if (!rule) return CashAnswer::Refuse(Code::CashRuleInvalid, "no such rule");

    // The game checks the typed texts without their surrounding blanks and sends them as typed.
    auto typed = [&](const char* member) -> std::optional<std::string> {
        auto v = call.Text(member);
        if (v) v = Trimmed(*v);
        return v;
    };
    const auto phone = typed("phone"), email = typed("email");
    std::string account = phone.value_or(email.value_or(""));
    // A phone member, when sent, decides alone, even if it is blank; the email is looked at only
    // when there is no phone.
    const bool accountForm = phone ? IsMobile(*phone) : email && IsEmail(*email);
    const std::string name = typed("name").value_or("");
    const std::string openId = call.Text("wx_open_id").value_or("");
    // The id sent must equal the one BindWechat stored for this account, so a payout cannot name
    // someone else's WeChat. Phone, email and payee name are not required on this path.
    if (rule->out_type == kWechat) {
        auto bound = call.tx.Prepare("SELECT open_id FROM wechat WHERE user_id = ?");
        bound.Bind(1, call.userId);
        if (openId.empty() || !bound.Step() || bound.Text(0) != openId)
            return CashAnswer::Refuse(Code::CashAccountMissing, "no WeChat bound");
        account = openId;
    } else if (!accountForm || name.empty() || account.size() > kMaxAccountText ||
               name.size() > kMaxAccountText) {
        return CashAnswer::Refuse(Code::CashAccountMissing, "account or name missing");
    }

    // Read before any write, because the flag decides whether a rule of type 2 is still open to
    // this account.
    auto st = call.tx.Prepare("SELECT new_user_used FROM accounts WHERE user_id = ?");
    st.Bind(1, call.userId);
    if (!st.Step()) return CashAnswer::Refuse(Code::ServerError, "no account");
    if (rule->type == kNewUserRule && st.Int(0) != 0)
        return CashAnswer::Refuse(Code::CashNewUserUsed, "new-user rule used");

    const std::string day = LocalDay(call.now);
    const std::int64_t perDay =
        call.context.Int("localServer.cashApplicationsPerDay", kDefaultApplicationsPerDay);
    // With a limit of 3, the fourth application of the local day is refused. Its message is
    // Chinese, unlike the other refusals here.
    if (DailyCount(call.tx, call.userId, "cash", day) >= perDay)
        return CashAnswer::Refuse(Code::CashRefused, "今日提现次数已用完，请明天再来");
    // ChangeBalance tests and subtracts in one statement. For rule 1, a balance of 2999 is refused
    // and left alone, while 3000 drops to 0.
    if (!ChangeBalance(call.tx, call.userId, 0, -rule->in_amount))
        return CashAnswer::Refuse(Code::CashNoCoupons, "not enough coupons");

    // The rule's amounts and name are copied into the row, so a later change to the table leaves
    // existing applications as they were.
    auto add = call.tx.Prepare(
        "INSERT INTO applications(user_id, rule_id, freeze_amount, out_amount, out_type, name, "
        "account, holder, status, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.Bind(1, call.userId).Bind(2, rule->id).Bind(3, rule->in_amount).Bind(4, rule->out_amount);
    // Two different names: the rule's title goes to "name", the payee's to "holder".
    add.Bind(5, rule->out_type).Bind(6, rule->name).Bind(7, account).Bind(8, name);
    add.Bind(9, kInProgress).Bind(10, call.now).Bind(11, call.now);
    add.Run();
    // Set in the same transaction as the application, so the flag and the row are stored together
    // or not at all.
    if (rule->type == kNewUserRule) {
        auto used = call.tx.Prepare("UPDATE accounts SET new_user_used = 1 WHERE user_id = ?");
        used.Bind(1, call.userId);
        used.Run();
    }
    // Reached by accepted applications only, so a refused attempt does not use up the day's
    // allowance.
    AddDailyCount(call.tx, call.userId, "cash", day);
    // Read again after the deduction, so the game gets the balance as it now stands.
    return CashAnswer::Ok(engine::json::Value{
        {"balance", BalanceJson(ReadBalance(call.tx, call.userId).value_or(Balance{}))}});
}

/// The history, newest first. The operator pays or rejects applications (`eggidle-server pay`,
/// `reject`); with `localServer.cashSettleMinutes` above 0 the server also pays every application
/// once it is that old, for trying the game without an operator.
CashAnswer History(CashCall& call) {
    const auto index = call.Int("page_index");
    const auto size = call.Int("page_size");
    // Pages count from 0. The bounds also keep the offset below from going negative or
    // overflowing.
    if (!index || !size || *index < 0 || *index > 100000 || *size < 1 || *size > kMaxPageSize)
        return CashAnswer::Refuse(Code::HistoryPageInvalid, "invalid page");
    const std::int64_t settle = call.context.Int("localServer.cashSettleMinutes", 0) * 60;
    if (settle > 0) {
        // Runs before the count and the list, so both show the new status. The paid time is
        // computed from created_at, not from the time of asking: with 10 minutes, an application
        // made at 1000 is paid from 1600 on and shows 1600 whenever it is first read. Rejected
        // ones do not match the status test.
        auto paid = call.tx.Prepare(
            "UPDATE applications SET status = ?, updated_at = created_at + ? "
            "WHERE user_id = ? AND status = ? AND created_at + ? <= ?");
        paid.Bind(1, kSucceeded).Bind(2, settle).Bind(3, call.userId).Bind(4, kInProgress);
        paid.Bind(5, settle).Bind(6, call.now);
        paid.Run();
    }

    // Counts the account's applications over all pages, so the game can tell how many pages there
    // are.
    auto total = call.tx.Prepare("SELECT COUNT(*) FROM applications WHERE user_id = ?");
    total.Bind(1, call.userId);
    const std::int64_t count = total.Step() ? total.Int(0) : 0;

    // The id breaks ties between applications made in the same second; without it their order
    // could differ between queries and a row could appear on two pages or none. Index 2 with size
    // 20 skips 40 rows.
    auto st = call.tx.Prepare(
        "SELECT id, freeze_amount, status, created_at, updated_at, name, out_amount, out_type "
        "FROM applications WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
    st.Bind(1, call.userId).Bind(2, *size).Bind(3, *index * *size);
    auto items = engine::json::Value::array();
    while (st.Step()) {
        // A finished application (paid or rejected) has the time it was settled.
        const bool done = st.Int(2) != kInProgress;
        // Columns are numbered from 0 in the order of the SELECT, so a column added in the middle
        // shifts the numbers here.
        items.push_back(engine::json::Value{{"id", st.Int(0)},
                                            {"freeze_amount", st.Int(1)},
                                            {"status", st.Int(2)},
                                            {"created_at", UtcText(st.Int(3))},
                                            {"updated_at", done ? UtcText(st.Int(4)) : ""},
                                            {"currency", "CNY"},
                                            {"name", st.Text(5)},
                                            {"out_amount", st.Text(6)},
                                            {"out_type", st.Int(7)}});
    }
    return CashAnswer::Ok(engine::json::Value{{"page_index", *index},
                                              {"page_size", *size},
                                              {"total_size", count},
                                              {"items", std::move(items)}});
}

}  // namespace

engine::Status InstallCashOut(Router& router, ServerContext& context) {
    AddCashOperation(router, context, protocol::path::CashRuleList, RuleList, Access::Account,
                     Effect::ReadsOnly);
    // Apply keeps the default effect, Writes, so a retried request gets its first answer and does
    // not take the coupons twice.
    AddCashOperation(router, context, protocol::path::CashApply, Apply);
    // Settling old applications here (localServer.cashSettleMinutes) gives the same store
    // whenever it is asked again, so the history is a read.
    AddCashOperation(router, context, protocol::path::CashHistory, History, Access::Account,
                     Effect::ReadsOnly);
    return {};
}

}  // namespace server::cash
