/*
 * Gives the server's operator direct work on the store: listing withdrawal applications, settling
 * them, granting coupons and looking up texted verification codes. Each operation does its
 * database work in one transaction, whose callback leaves its result or a refusal text in
 * variables of the enclosing function. After the transaction a store error is reported first, then
 * a refusal, and only then the result. Pay and Reject share one path that acts just on
 * applications still in progress, and payees are masked as rows are read.
 */
#include "server/cash/Operator.h"

#include <fstream>
#include <map>
#include <tuple>

#include "engine/services/json/Json.h"
#include "server/cash/CashApi.h"

namespace server::cash::ops {

namespace {

// ReadRow takes these columns by position, 0 to 11, so a change of order here needs the same
// change there. Callers append their own WHERE or ORDER BY.
constexpr const char* kSelectApplication =
    "SELECT id, user_id, rule_id, name, out_type, freeze_amount, out_amount, status, created_at, "
    "updated_at, account, holder FROM applications";

// The statement must stand on a row. Account and holder are masked right here, so the full values
// never enter an ApplicationRow.
ApplicationRow ReadRow(Statement& st) {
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

/// UTF-8 code points of a text (a name is masked by characters, not bytes).
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // Without the cast, a byte of 0x80 or more could be negative where char is signed and
        // would pass for ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte tells the length: 0xE5 starts a three-byte character. A stray
        // continuation byte counts as one character, and substr shortens a sequence cut off at the
        // end of the text.
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string MaskName(const std::string& name) {
    const auto chars = CodePoints(name);
    if (chars.empty()) return "";
    // Keeps the first character and puts a star for each other one, so "Bob" becomes "B**". A
    // one-character name still gets a star.
    return chars.front() + std::string(chars.size() > 1 ? chars.size() - 1 : 1, '*');
}

std::string MaskAccount(int outType, const std::string& account) {
    if (account.empty()) return "-";
    if (outType == 1) return account.substr(0, 6) + (account.size() > 6 ? "…" : "");
    if (const auto at = account.find('@'); at != std::string::npos)
        return account.substr(0, at > 0 ? 1 : 0) + "***" + account.substr(at);
    if (account.size() >= 8)
        return account.substr(0, 3) + "****" + account.substr(account.size() - 4);
    return std::string(account.size(), '*');
}

/// Changes an application that is still in progress, or says why it cannot.
engine::Result<ApplicationRow> Settle(Database& db, std::int64_t id, std::int64_t now,
                                      int newStatus) {
    // Filled by the callback and read after it; a return inside the callback ends only the
    // callback, not Settle.
    std::optional<ApplicationRow> row;
    std::string refusal;
    auto status = db.Run([&](Transaction& tx) {
        auto st = tx.Prepare((std::string(kSelectApplication) + " WHERE id = ?").c_str());
        st.Bind(1, id);
        if (!st.Step()) {
            refusal = "no application " + std::to_string(id);
            return;
        }
        row = ReadRow(st);
        if (row->status != kApplicationInProgress) {
            refusal = "application " + std::to_string(id) + " is " + StatusName(row->status) +
                      " already; nothing changed";
            return;
        }
        // The status condition makes the change happen once even if two operators race: the
        // store's write lock orders them and the second finds it settled.
        auto upd = tx.Prepare(
            "UPDATE applications SET status = ?, updated_at = ? WHERE id = ? AND status = ?");
        upd.Bind(1, newStatus).Bind(2, now).Bind(3, id).Bind(4, kApplicationInProgress);
        upd.Run();
        // Only a rejection moves coupons, because Apply took them when the application was made.
        // ChangeBalance refuses if the account's balance would leave its range.
        if (newStatus == kApplicationRejected && !ChangeBalance(tx, row->userId, 0, row->coupons)) {
            refusal = "cannot give the coupons of application " + std::to_string(id) +
                      " back to account " + std::to_string(row->userId);
            // The status was already updated above, so the transaction has to be dropped;
            // otherwise the application would stand as rejected with its coupons lost.
            tx.Discard();
            return;
        }
        // The row was read before the update, so it is brought in line with what was written.
        row->status = newStatus;
        row->updatedAt = now;
    });
    if (!status.ok()) return engine::Error{status.error()};
    if (!refusal.empty()) return engine::Error{refusal};
    // Past both checks the callback ran to its end, so row holds a value.
    return *row;
}

}  // namespace

// Returns fixed texts the caller must not free. Settle also puts them into its refusal message.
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

// Holder "Bob" with a mobile number gives "B** 138****5678"; without a holder the masked account
// stands alone.
std::string MaskPayee(int outType, const std::string& account, const std::string& holder) {
    const std::string masked = MaskAccount(outType, account);
    return holder.empty() ? masked : MaskName(holder) + " " + masked;
}

engine::Result<std::vector<ApplicationRow>> ListApplications(Database& db) {
    std::vector<ApplicationRow> rows;
    auto status = db.Run([&](Transaction& tx) {
        auto st = tx.Prepare((std::string(kSelectApplication) + " ORDER BY id").c_str());
        while (st.Step()) rows.push_back(ReadRow(st));
    });
    if (!status.ok()) return engine::Error{status.error()};
    return rows;
}

// Only records the payment; no money is sent from here, and the coupons stay taken.
engine::Result<ApplicationRow> Pay(Database& db, std::int64_t id, std::int64_t now) {
    return Settle(db, id, now, kApplicationPaid);
}

// The status change and the return of the coupons happen together or not at all.
engine::Result<ApplicationRow> Reject(Database& db, std::int64_t id, std::int64_t now) {
    return Settle(db, id, now, kApplicationRejected);
}

engine::Result<std::int64_t> GrantCoupons(Database& db, std::int64_t userId, std::int64_t coupons) {
    std::string refusal;
    std::int64_t balance = 0;
    auto status = db.Run([&](Transaction& tx) {
        // Looked up first so that an unknown account gets its own message instead of the one about
        // the range.
        if (!ReadBalance(tx, userId)) {
            refusal = "no account " + std::to_string(userId);
            return;
        }
        if (!ChangeBalance(tx, userId, 0, coupons)) {
            refusal = "the coupons of account " + std::to_string(userId) +
                      " would leave 0..2147483647; nothing changed";
            return;
        }
        // Read again inside the transaction, so the balance reported is the one this grant
        // produced.
        balance = ReadBalance(tx, userId)->chips;
    });
    if (!status.ok()) return engine::Error{status.error()};
    if (!refusal.empty()) return engine::Error{refusal};
    return balance;
}

engine::Result<std::vector<PendingCode>> PendingCodes(Database& db,
                                                      const std::filesystem::path& outbox,
                                                      std::int64_t now) {
    std::vector<PendingCode> codes;
    auto status = db.Run([&](Transaction& tx) {
        auto st = tx.Prepare("SELECT phone, user_id, sent_at FROM verify_codes ORDER BY sent_at");
        // Expired codes are listed too, only flagged: a code sent 300 seconds ago is not yet
        // expired, one sent 301 seconds ago is. The text stays empty until the outbox is searched.
        while (st.Step())
            codes.push_back(
                {st.Text(0), st.Int(1), st.Int(2), now - st.Int(2) > kVerifyCodeLifeSeconds, ""});
    });
    if (!status.ok()) return engine::Error{status.error()};
    // The store keeps only a hash of each code; the text message itself is in the outbox.
    std::map<std::tuple<std::string, std::int64_t, std::int64_t>, std::string> texts;
    // If the outbox cannot be opened the loop does not run, and the codes are returned without
    // texts.
    std::ifstream in(outbox);
    for (std::string line; std::getline(in, line);) {
        auto doc = engine::json::Parse(line);
        // A line that is not a JSON object, or lacks a needed member, is skipped without ending
        // the listing.
        if (!doc || !doc->is_object()) continue;
        const auto& m = *doc;
        if (!m.contains("phone") || !m["phone"].is_string() || !m.contains("text") ||
            !m["text"].is_string() || !m.contains("at") || !m["at"].is_number_integer())
            continue;
        // A message without a user is filed under 0 and so matches only a code stored for user id
        // 0.
        const std::int64_t user =
            m.contains("user") && m["user"].is_number_integer() ? m["user"].get<std::int64_t>() : 0;
        texts[{m["phone"].get<std::string>(), user, m["at"].get<std::int64_t>()}] =
            m["text"].get<std::string>();
    }
    // Phone, user and sending time must all agree, so an earlier message to the same phone is not
    // shown for a newer code.
    for (auto& c : codes)
        if (auto it = texts.find({c.phone, c.userId, c.sentAt}); it != texts.end())
            c.text = it->second;
    return codes;
}

}  // namespace server::cash::ops
