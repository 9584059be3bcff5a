#include "server/console/Actions.h"

#include <optional>

#include "server/console/Store.h"

namespace server::console {

namespace {

namespace ops = cash::ops;

template <class T>
Outcome<T> Audited(Database& db, const std::function<Outcome<T>(Transaction&)>& action) {
    std::optional<Outcome<T>> outcome;
    auto status = db.Run([&](Transaction& tx) {
        outcome = action(tx);
        if (!outcome->result) tx.Discard();
    });
    if (!status.ok()) return {engine::Error{status.error()}, Refusal::Store};
    return std::move(*outcome);
}

Outcome<ops::ApplicationRow> Decide(Database& db, const Actor& by, std::int64_t id,
                                    std::int64_t now, int status) {
    return Audited<ops::ApplicationRow>(db, [&](Transaction& tx) -> Outcome<ops::ApplicationRow> {
        // Read first so that a refusal can say whether the id is unknown or decided already.
        auto known = tx.Prepare("SELECT status FROM applications WHERE id = ?");
        known.Bind(1, id);
        const bool exists = known.Step();
        auto row = ops::Settle(tx, id, now, status);
        if (!row) return {std::move(row), exists ? Refusal::Decided : Refusal::Unknown};
        const bool paid = status == cash::kApplicationPaid;
        AppendAudit(tx, {0, now, by.name, by.address, paid ? "pay" : "reject",
                         "application " + std::to_string(id),
                         paid ? row->outAmount + " yuan to " + row->payee + " (user " +
                                    std::to_string(row->userId) + ")"
                              : std::to_string(row->coupons) + " coupons back to user " +
                                    std::to_string(row->userId)});
        return {std::move(row)};
    });
}

}  // namespace

Outcome<ops::ApplicationRow> PayApplication(Database& db, const Actor& by, std::int64_t id,
                                            std::int64_t now) {
    return Decide(db, by, id, now, cash::kApplicationPaid);
}

Outcome<ops::ApplicationRow> RejectApplication(Database& db, const Actor& by, std::int64_t id,
                                               std::int64_t now) {
    return Decide(db, by, id, now, cash::kApplicationRejected);
}

Outcome<cash::Balance> GrantToPlayer(Database& db, const Actor& by, std::int64_t userId,
                                     Grantable what, std::int64_t amount, const std::string& reason,
                                     std::int64_t now) {
    return Audited<cash::Balance>(db, [&](Transaction& tx) -> Outcome<cash::Balance> {
        const bool coupons = what == Grantable::Coupons;
        const bool exists = cash::ReadBalance(tx, userId).has_value();
        auto balance = ops::Grant(tx, userId, coupons ? 0 : amount, coupons ? amount : 0);
        if (!balance) return {std::move(balance), exists ? Refusal::OutOfRange : Refusal::Unknown};
        cash::AddDailyCount(tx, userId, coupons ? "granted:coupons" : "granted:diamonds",
                            cash::LocalDay(now), amount);
        AppendAudit(tx, {0, now, by.name, by.address, coupons ? "grant coupons" : "grant diamonds",
                         "user " + std::to_string(userId),
                         std::to_string(amount) + (coupons ? " coupons" : " diamonds") +
                             (reason.empty() ? std::string() : ": " + reason)});
        return {std::move(balance)};
    });
}

}  // namespace server::console
