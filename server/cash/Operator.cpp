/*
 * Gives an operator's tool its reads and writes on the withdrawal applications, balances and
 * verification codes in the store. Pay, Reject and GrantCoupons each open a transaction through
 * InTransaction and hand it to Settle or Grant, which a caller with its own transaction can also
 * use directly. Those two report a refusal as an error and leave the undoing to whoever owns the
 * transaction. Application rows leave here through ReadApplication, which masks the payee on the
 * way. PendingCodes joins the store's code rows with the message texts in the outbox file.
 */
#include "server/cash/Operator.h"

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "engine/services/json/Json.h"
#include "server/cash/CashApi.h"

namespace server::cash::ops {

// Columns are read by position, so the indexes 0 to 11 must follow the list in kSelectApplication;
// a column inserted there shifts all that come after it. The raw account and holder (10 and 11) go
// straight into MaskPayee and are not kept in the row.
ApplicationRow ReadApplication(Statement& st) {
    ApplicationRow r;
    r.id = st.Int(0);
    r.userId = st.Int(1);
    r.ruleId = st.Int(2);
    r.ruleName = st.Text(3);
    r.outType = static_cast<int>(st.Int(4));
    r.coupons = st.Int(5);
    r.outAmount = st.Text(6);
    r.status = static_cast<int>(st.Int(7));
    r.createdAt = st.Int(8);
    r.updatedAt = st.Int(9);
    r.payee = MaskPayee(r.outType, st.Text(10), st.Text(11));
    return r;
}

namespace {

/// UTF-8 code points of a text (a name is masked by characters, not bytes).
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // pass as ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence. A stray continuation byte (0x80 to 0xBF)
        // counts as one, so the loop advances on malformed text too.
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// A one-character name still gets a star, so that it doesn't look unmasked: "Anna" becomes "A***"
// and "X" becomes "X*".
std::string MaskName(const std::string& name) {
    const auto chars = CodePoints(name);
    if (chars.empty()) return "";
    return chars.front() + std::string(chars.size() > 1 ? chars.size() - 1 : 1, '*');
}

std::string MaskAccount(int outType, const std::string& account) {
    if (account.empty()) return "-";
    if (outType == 1) return account.substr(0, 6) + (account.size() > 6 ? "…" : "");
    if (const auto at = account.find('@'); at != std::string::npos)
        return account.substr(0, at > 0 ? 1 : 0) + "***" + account.substr(at);
    // Seven characters stay visible, so at least eight are needed to hide one: "12345678" gives
    // "123****5678". The four stars are fixed and don't tell the real length.
    if (account.size() >= 8)
        return account.substr(0, 3) + "****" + account.substr(account.size() - 4);
    return std::string(account.size(), '*');
}

/// Runs one transaction-level operator action in a transaction of its own; a refusal undoes
/// whatever the action wrote before it refused.
template <class T>
engine::Result<T> InTransaction(Database& db,
                                const std::function<engine::Result<T>(Transaction&)>& action) {
    // Empty until the action has run, and assigned afresh if the database runs the work again, so
    // the last attempt's result is the one returned.
    std::optional<engine::Result<T>> result;
    auto status = db.Run([&](Transaction& tx) {
        result = action(tx);
        if (!*result) tx.Discard();
    });
    // Checked before the result, which may be empty or describe writes that were not committed.
    if (!status.ok()) return engine::Error{status.error()};
    return std::move(*result);
}

}  // namespace

const char* StatusName(int status) {
    switch (status) {
        case kApplicationInProgress:
            return "applied";
        case kApplicationPaid:
            return "paid";
        case kApplicationRejected:
            return "rejected";
        default:
            return "unknown";
    }
}

std::string MaskPayee(int outType, const std::string& account, const std::string& holder) {
    const std::string masked = MaskAccount(outType, account);
    return holder.empty() ? masked : MaskName(holder) + " " + masked;
}

engine::Result<std::vector<ApplicationRow>> ListApplications(Database& db) {
    std::vector<ApplicationRow> rows;
    auto status = db.Run([&](Transaction& tx) {
        rows.clear();  // the work may run again
        auto st = tx.Prepare((std::string(kSelectApplication) + " ORDER BY id").c_str());
        while (st.Step()) rows.push_back(ReadApplication(st));
    });
    if (!status.ok()) return engine::Error{status.error()};
    return rows;
}

engine::Result<ApplicationRow> Settle(Transaction& tx, std::int64_t id, std::int64_t now,
                                      int newStatus) {
    // The account is locked before the application, the order every request of the player takes
    // too (its token's account first), so the two never wait for each other in a circle.
    auto owner = tx.Prepare("SELECT user_id FROM applications WHERE id = ?");
    owner.Bind(1, id);
    // An unknown id gives user 0 here and is refused further down, when the application itself is
    // read.
    const std::int64_t userId = owner.Step() ? owner.Int(0) : 0;
    owner.Run();
    auto account = tx.Prepare("SELECT user_id FROM accounts WHERE user_id = ? FOR UPDATE");
    account.Bind(1, userId);
    account.Run();
    // The status is read only now, under the row's lock, because another transaction may have
    // settled the application while this one waited for the account.
    auto st = tx.Prepare((std::string(kSelectApplication) + " WHERE id = ? FOR UPDATE").c_str());
    st.Bind(1, id);
    if (!st.Step()) return engine::Error{"no application " + std::to_string(id)};
    ApplicationRow row = ReadApplication(st);
    st.Run();
    if (row.status != kApplicationInProgress)
        return engine::Error{"application " + std::to_string(id) + " is " + StatusName(row.status) +
                             " already; nothing changed"};
    // Locked and still in progress: this transaction is the one that settles it, in any process.
    // The status condition stays as a second guard.
    auto upd = tx.Prepare(
        "UPDATE applications SET status = ?, updated_at = ? WHERE id = ? AND status = ? "
        "RETURNING id");
    upd.Bind(1, newStatus).Bind(2, now).Bind(3, id).Bind(4, kApplicationInProgress);
    if (!upd.Step())
        return engine::Error{"application " + std::to_string(id) +
                             " was settled already, at this moment"};
    upd.Run();
    // Only a rejection moves coupons. The status is already written at this point, so on this
    // error the caller must discard the transaction.
    if (newStatus == kApplicationRejected && !ChangeBalance(tx, row.userId, 0, row.coupons))
        return engine::Error{"cannot give the coupons of application " + std::to_string(id) +
                             " back to account " + std::to_string(row.userId)};
    // The row was read before the UPDATE, so the copy returned is brought into line by hand.
    row.status = newStatus;
    row.updatedAt = now;
    return row;
}

engine::Result<ApplicationRow> Pay(Database& db, std::int64_t id, std::int64_t now) {
    return InTransaction<ApplicationRow>(
        db, [&](Transaction& tx) { return Settle(tx, id, now, kApplicationPaid); });
}

engine::Result<ApplicationRow> Reject(Database& db, std::int64_t id, std::int64_t now) {
    return InTransaction<ApplicationRow>(
        db, [&](Transaction& tx) { return Settle(tx, id, now, kApplicationRejected); });
}

engine::Result<Balance> Grant(Transaction& tx, std::int64_t userId, std::int64_t diamonds,
                              std::int64_t coupons) {
    // Looked up first so that an unknown account and an out-of-range balance get different
    // messages.
    if (!ReadBalance(tx, userId)) return engine::Error{"no account " + std::to_string(userId)};
    if (!ChangeBalance(tx, userId, diamonds, coupons))
        return engine::Error{"the balance of account " + std::to_string(userId) +
                             " would leave 0..2147483647; nothing changed"};
    return *ReadBalance(tx, userId);
}

engine::Result<std::int64_t> GrantCoupons(Database& db, std::int64_t userId, std::int64_t coupons) {
    auto balance =
        InTransaction<Balance>(db, [&](Transaction& tx) { return Grant(tx, userId, 0, coupons); });
    if (!balance) return engine::Error{balance.error()};
    return balance->chips;
}

engine::Result<std::vector<PendingCode>> PendingCodes(Database& db,
                                                      const std::filesystem::path& outbox,
                                                      std::int64_t now) {
    std::vector<PendingCode> codes;
    auto status = db.Run([&](Transaction& tx) {
        codes.clear();  // the work may run again
        // The comparison below is strict: a code exactly kVerifyCodeLifeSeconds old is not yet
        // expired.
        auto st = tx.Prepare("SELECT phone, user_id, sent_at FROM verify_codes ORDER BY sent_at");
        while (st.Step())
            codes.push_back(
                {st.Text(0), st.Int(1), st.Int(2), now - st.Int(2) > kVerifyCodeLifeSeconds, ""});
    });
    if (!status.ok()) return engine::Error{status.error()};
    // The store keeps only a hash of each code; the text message itself is in the outbox.
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::string> texts;
    // If the file can't be opened the loop reads nothing, and the codes are still returned, with
    // empty texts.
    std::ifstream in(outbox);
    for (std::string line; std::getline(in, line);) {
        auto doc = engine::json::Parse(line);
        if (!doc || !doc->is_object()) continue;
        const auto& m = *doc;
        if (!m.contains("phone") || !m["phone"].is_string() || !m.contains("text") ||
            !m["text"].is_string() || !m.contains("at") || !m["at"].is_number_integer())
            continue;
        const std::int64_t user =
            m.contains("user") && m["user"].is_number_integer() ? m["user"].get<std::int64_t>() : 0;
        // A later line with the same phone, user and time replaces the earlier one.
        texts[{m["phone"].get<std::string>(), user, m["at"].get<std::int64_t>()}] =
            m["text"].get<std::string>();
    }
    // All three parts must match, so a code sent again later doesn't pick up the text of an older
    // message to the same phone.
    for (auto& c : codes)
        if (auto it = texts.find({c.phone, c.userId, c.sentAt}); it != texts.end())
            c.text = it->second;
    return codes;
}

}  // namespace server::cash::ops
