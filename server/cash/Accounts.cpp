// The login and the progress snapshot: accounts are kept by device identity.

#include <algorithm>

#include "protocol/Paths.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

// Finds or creates the account of a device at login, hands out its session token and stores the
// progress snapshots the game uploads. Login goes by the device identity in the body, since there
// may be no account yet, while SaveProgress works on the user id that AddCashOperation has already
// established. Both run inside the request's transaction, so a refusal also undoes an account row
// just inserted. InstallAccounts checks the keys and creates the tables before it registers the
// two operations.
constexpr std::int64_t kDefaultStartDiamonds = 500;
// 65536 bytes; a snapshot of exactly that size is still accepted.
constexpr std::size_t kMaxProgressBytes = 64 * 1024;
constexpr int kMaxEggLevel = 50;

// An absent list, or one that is not an array, blocks nobody. Entries that are not strings are
// skipped, and the match is exact, including case.
bool IsBlocked(const ServerContext& context, const std::string& udid) {
    const auto* list = context.settings().Find("localServer.blockedDevices");
    if (!list || !list->is_array()) return false;
    return std::any_of(list->begin(), list->end(), [&](const engine::json::Value& v) {
        return v.is_string() && v.get<std::string>() == udid;
    });
}

/// The update the login announces: a required one (type 2) below the minimum version, an
/// optional one (type 1) below the latest, none (type 0) otherwise.
engine::json::Value VersionUpdate(const ServerContext& settings, std::int64_t version,
                                  const std::string& host) {
    const std::int64_t minimum = settings.Int("localServer.minAppVersion", 0);
    // Never below the minimum, so a required update cannot announce a version that would itself be
    // refused: minimum 8 and latest 3 give 8.
    const std::int64_t latest = std::max(minimum, settings.Int("localServer.latestAppVersion", 0));
    // With minimum 10 and latest 12, version 9 gives 2, versions 10 and 11 give 1, and 12 gives 0.
    const int type = version < minimum ? 2 : version < latest ? 1 : 0;
    std::string url = settings.Text("localServer.updateUrl");
    // Falls back to the host name the client itself used, which it can evidently reach; without a
    // Host header the address stays empty.
    if (url.empty() && !host.empty()) url = "http://" + host + "/download";
    return engine::json::Value{
        {"type", type},
        {"version", latest},
        {"version_desc",
         type == 0 ? std::string()
                   : settings.Text("localServer.updateText", "发现新版本，请更新后继续游戏")},
        {"url", type == 0 ? std::string() : url}};
}

CashAnswer Login(CashCall& call) {
    const auto udid = call.Text("d_udid");
    if (!udid || udid->empty() || udid->size() > 128)
        return CashAnswer::Refuse(Code::LoginNoDevice, "no device identity");
    const ServerContext& settings = call.context;
    if (IsBlocked(settings, *udid))
        return CashAnswer::Refuse(Code::DeviceBlocked, "device blocked");
    const std::int64_t version = call.Int("bundle_version").value_or(0);

    // A fresh token at every login; the previous one stops working. The statement that issues
    // it finds the account and reads its balance too.
    const std::string token = ServerContext::SecureHex(16);
    std::int64_t userId = 0;
    Balance balance;
    auto issue = [&] {
        auto upd = call.tx.Prepare(
            "UPDATE accounts SET token_hash = ?, last_login = ?, bundle_version = ? "
            "WHERE udid = ? RETURNING user_id, coins, chips");
        upd.Bind(1, TokenHash(token)).Bind(2, call.now).Bind(3, version).Bind(4, *udid);
        if (!upd.Step()) return false;
        userId = upd.Int(0);
        balance = Balance{upd.Int(1), upd.Int(2)};
        upd.Run();
        return true;
    };
    if (!issue()) {
        // A first login of one device on two server processes at once: the unique device key
        // lets one insert through, and the other then finds the account it made.
        auto add = call.tx.Prepare(
            "INSERT INTO accounts(udid, coins, chips, created_at, last_login) "
            "VALUES(?, ?, ?, ?, ?) ON CONFLICT(udid) DO NOTHING");
        auto start = [&](const char* name, std::int64_t fallback) {
            return std::clamp<std::int64_t>(settings.Int(name, fallback), 0, INT32_MAX);
        };
        add.Bind(1, *udid).Bind(2, start("localServer.startDiamonds", kDefaultStartDiamonds));
        add.Bind(3, start("localServer.startCoupons", 0)).Bind(4, call.now).Bind(5, call.now);
        add.Run();
        if (!issue()) return CashAnswer::Refuse(Code::ServerError, "cannot create account");
    }
    // A login that waited (delayed, or its answer slow) may find that the game gave up on it and
    // logged in again: the token of that later login stays (this one's is rolled back with the
    // refusal). A stamp after the machine's now is a clock that was put back, not a later login.
    auto stamp = call.tx.Prepare(
        "INSERT INTO token_order(user_id, arrived_ms) VALUES(?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET arrived_ms = excluded.arrived_ms "
        "WHERE NOT (token_order.arrived_ms > excluded.arrived_ms AND token_order.arrived_ms <= ?) "
        "RETURNING user_id");
    stamp.Bind(1, userId).Bind(2, call.arrivedMs).Bind(3, SystemClockMs());
    if (!stamp.Step())
        return CashAnswer::Refuse(Code::ServerError, "a later login of the device answered");
    stamp.Run();
    // Logins per day, for the operator's console.
    AddDailyCount(call.tx, userId, "login", LocalDay(call.now));
    return CashAnswer::Ok(engine::json::Value{
        {"user_id", userId},
        {"authorization", token},
        {"balance", BalanceJson(balance)},
        {"data", ""},
        {"time", call.now},
        {"version_update", VersionUpdate(settings, version, call.http.get_header_value("Host"))},
        {"ad", settings.Text("localServer.adUnit")}});
}

/// The progress snapshot: kept whole; its highest egg level bounds the smash prizes.
CashAnswer SaveProgress(CashCall& call) {
    const auto text = call.Text("progress");
    if (!text || text->size() > kMaxProgressBytes)
        return CashAnswer::Refuse(Code::ProgressUnreadable, "progress unreadable");
    auto doc = engine::json::Parse(*text);
    if (!doc || !doc->is_object())
        return CashAnswer::Refuse(Code::ProgressUnreadable, "progress unreadable");
    // Used when the snapshot has no integer level. Each save overwrites the stored level, so it
    // can also fall.
    std::int64_t level = 1;
    if (auto user = doc->find("userInfo"); user != doc->end() && user->is_object())
        if (auto lv = user->find("maxEggLv"); lv != user->end() && lv->is_number_integer())
            level = std::clamp<std::int64_t>(lv->get<std::int64_t>(), 1, kMaxEggLevel);
    auto st = call.tx.Prepare("UPDATE accounts SET progress = ?, max_egg_lv = ? WHERE user_id = ?");
    // Stores the text exactly as received; the parsed document serves to validate it and to read
    // the level.
    st.Bind(1, *text).Bind(2, level).Bind(3, call.userId);
    st.Run();
    return CashAnswer::Ok("ok");
}

}  // namespace

engine::Status InstallAccounts(Router& router, ServerContext& context) {
    if (auto keys = CashKeys::FromSettings(context.settings()); !keys)
        return engine::Error{keys.error()};
    AddCashOperation(router, context, protocol::path::Login, Login, Access::Login);
    AddCashOperation(router, context, protocol::path::SaveProgress, SaveProgress);
    return {};
}

}  // namespace server::cash
