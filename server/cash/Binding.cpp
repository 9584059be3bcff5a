// Phone numbers (with a verification code sent as a text message) and WeChat accounts bound to
// a cash account. One account per phone number and per WeChat union id.

#include <regex>

#include "protocol/Paths.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"
#include "server/cash/Outbox.h"

namespace server::cash {

namespace {

// Binds a phone number or a WeChat account to the signed-in account. A phone takes two requests:
// SendCode stores the hash of a fresh code under the pair of phone and user and hands the text to
// the Outbox, then BindPhone checks the typed code against that row, writes the number to the
// account and deletes the row. BindWechat needs no code and replaces the account's row in one
// request. The handlers share verify_codes and the daily counters, and run inside the transaction
// that AddCashOperation opens.
constexpr std::int64_t kResendSeconds = 60;
/// Wrong codes that spend the code they were meant for.
constexpr std::int64_t kWrongCodeTries = 5;
/// Text messages an account may have sent in a day, over all numbers: a client cannot make the
/// server text strangers without end.
constexpr std::int64_t kDefaultCodesPerDay = 10;
constexpr std::size_t kMaxWechatText = 512;

/// "86" and a mainland mobile number.
bool IsPhone(const std::string& phone) {
    // The whole text must match, 13 digits in total, so a number sent without the "86" or with
    // blanks around it is refused. The static pattern is compiled once.
    static const std::regex kPhone("861[0-9]{10}");
    return std::regex_match(phone, kPhone);
}

CashAnswer SendCode(CashCall& call) {
    const std::string phone = call.Text("phone").value_or("");
    if (!IsPhone(phone)) return CashAnswer::Refuse(Code::VerifyPhoneMalformed, "invalid phone");
    auto last = call.tx.Prepare("SELECT sent_at FROM verify_codes WHERE phone = ? AND user_id = ?");
    last.Bind(1, phone).Bind(2, call.userId);
    // The wait holds per pair of phone and account: after a code sent at 1000, a request at 1059
    // is refused and one at 1060 passes.
    if (last.Step() && call.now - last.Int(0) < kResendSeconds)
        return CashAnswer::Refuse(Code::VerifyTooSoon, "wait before asking again");
    const std::string day = LocalDay(call.now);
    // With a limit of 10, the tenth text finds a count of 9 and passes; the eleventh finds 10 and
    // is refused.
    if (DailyCount(call.tx, call.userId, "sms", day) >=
        call.context.Int("localServer.verifyCodesPerDay", kDefaultCodesPerDay))
        return CashAnswer::Refuse(Code::VerifyTooSoon, "too many codes today");
    AddDailyCount(call.tx, call.userId, "sms", day);
    // Both bounds have six digits, so the number needs no zero padding.
    const std::string code = std::to_string(call.context.Draw(100000, 999999));
    // One row per phone and account: a new code overwrites the old hash, so the earlier text stops
    // working at once.
    auto st = call.tx.Prepare(
        "INSERT INTO verify_codes(phone, user_id, code_hash, sent_at) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(phone, user_id) DO UPDATE SET code_hash = excluded.code_hash, "
        "sent_at = excluded.sent_at");
    st.Bind(1, phone).Bind(2, call.userId).Bind(3, TokenHash(code)).Bind(4, call.now);
    st.Run();
    // The plain code goes out here, while the table has its hash. The five minutes in the text
    // repeat kVerifyCodeLifeSeconds (300), so change both together.
    call.context.Shared<Outbox>().Send(phone, call.userId,
                                       "您的验证码是" + code + "，5分钟内有效。", call.now);
    return CashAnswer::Ok("ok");
}

CashAnswer BindPhone(CashCall& call) {
    const std::string phone = call.Text("phone").value_or("");
    const std::string code = call.Text("code").value_or("");
    if (!IsPhone(phone)) return CashAnswer::Refuse(Code::PhoneMalformed, "invalid phone");
    auto st = call.tx.Prepare(
        "SELECT code_hash, sent_at FROM verify_codes WHERE phone = ? AND user_id = ?");
    st.Bind(1, phone).Bind(2, call.userId);
    if (!st.Step()) return CashAnswer::Refuse(Code::VerifyCodeWrong, "wrong code");
    // A missing code counts as a wrong try as well. This test comes before the expiry test, so a
    // wrong code is answered as wrong even when it is also too old.
    if (code.empty() || st.Text(0) != TokenHash(code)) {
        // Six digits are guessed in minutes at the server's pace: a few wrong tries spend the
        // code, and the player asks for a new one.
        const std::string tries = "codetry:" + phone + ":" + std::to_string(st.Int(1));
        // Counted before it is read, so the fifth wrong try itself deletes the code. The sent_at
        // in the key gives a newly sent code its own count.
        AddDailyCount(call.tx, call.userId, tries, "");
        if (DailyCount(call.tx, call.userId, tries, "") >= kWrongCodeTries) {
            auto spent =
                call.tx.Prepare("DELETE FROM verify_codes WHERE phone = ? AND user_id = ?");
            spent.Bind(1, phone).Bind(2, call.userId);
            spent.Run();
        }
        // An ordinary refusal would roll back the count and the deletion, and guessing would cost
        // nothing.
        return CashAnswer::RefuseKeeping(Code::VerifyCodeWrong, "wrong code");
    }
    // A code aged exactly 300 seconds still works; at 301 it is refused.
    if (call.now - st.Int(1) > kVerifyCodeLifeSeconds)
        return CashAnswer::Refuse(Code::VerifyCodeExpired, "code expired");
    auto owner = call.tx.Prepare("SELECT user_id FROM accounts WHERE phone = ?");
    owner.Bind(1, phone);
    // Binding a number the account already has passes and uses up the code like a first binding.
    if (owner.Step() && owner.Int(0) != call.userId)
        return CashAnswer::Refuse(Code::PhoneTaken, "phone bound to another account");
    auto bind = call.tx.Prepare("UPDATE accounts SET phone = ? WHERE user_id = ?");
    bind.Bind(1, phone).Bind(2, call.userId);
    bind.Run();
    // A code binds once. Codes that other accounts asked for on the same number stay.
    auto used = call.tx.Prepare("DELETE FROM verify_codes WHERE phone = ? AND user_id = ?");
    used.Bind(1, phone).Bind(2, call.userId);
    used.Run();
    return CashAnswer::Ok("ok");
}

CashAnswer BindWechat(CashCall& call) {
    const std::string unionId = call.Text("unionid").value_or("");
    const std::string openId = call.Text("open_id").value_or("");
    // The two ids identify the account, so one that is too long is refused; the descriptive texts
    // below are cut instead.
    if (unionId.empty() || openId.empty() || unionId.size() > kMaxWechatText ||
        openId.size() > kMaxWechatText)
        return CashAnswer::Refuse(Code::BadMember, "open_id and unionid needed");
    auto owner = call.tx.Prepare("SELECT user_id FROM wechat WHERE unionid = ?");
    owner.Bind(1, unionId);
    if (owner.Step() && owner.Int(0) != call.userId)
        return CashAnswer::Refuse(Code::WechatTaken, "WeChat bound to another account");
    // A missing member, or one that is not a text, becomes empty, so a profile with gaps still
    // binds.
    auto clip = [&](const char* name) {
        std::string v = call.Text(name).value_or("");
        if (v.size() > kMaxWechatText) v.resize(kMaxWechatText);
        return v;
    };
    // Binding another WeChat replaces the account's previous one.
    auto drop = call.tx.Prepare("DELETE FROM wechat WHERE user_id = ?");
    // This runs after the owner check, so a refusal costs no binding, and before the insert, so
    // binding the same WeChat again does not meet its own old row.
    drop.Bind(1, call.userId);
    drop.Run();
    auto st = call.tx.Prepare(
        "INSERT INTO wechat(unionid, user_id, open_id, nickname, headimgurl, sex, province, city, "
        "country, bound_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.Bind(1, unionId).Bind(2, call.userId).Bind(3, openId).Bind(4, clip("nickname"));
    st.Bind(5, clip("headimgurl")).Bind(6, call.Int("sex").value_or(0)).Bind(7, clip("province"));
    st.Bind(8, clip("city")).Bind(9, clip("country")).Bind(10, call.now);
    st.Run();
    return CashAnswer::Ok("ok");
}

}  // namespace

// The default access and effect apply: a token is required, and a repeat of a request already
// applied gets the remembered answer, so a retried SendVerifyCode sends no second text.
engine::Status InstallBinding(Router& router, ServerContext& context) {
    AddCashOperation(router, context, protocol::path::SendVerifyCode, SendCode);
    AddCashOperation(router, context, protocol::path::BindPhone, BindPhone);
    AddCashOperation(router, context, protocol::path::BindWechat, BindWechat);
    return {};
}

}  // namespace server::cash
