#pragma once

// The cash server's answer records. JSON member names are the field names; a member missing
// from an answer leaves the field at its zero value. Each record names itself (kTypeName) for
// the decoding error lines.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "_Base/localization/Localization.h"
#include "engine/services/json/Json.h"

namespace cash {

/// The player's balances on the server: `coins` are diamonds, `chips` red-envelope coupons.
/// Whoever accepts an answer carrying one overwrites the wallet with it.
struct Balance {
    static constexpr const char* kTypeName = "Balance";
    int32_t chips = 0;
    int32_t coins = 0;
    ENGINE_JSON_FIELDS(Balance, chips, coins)
};

struct BalanceResult {
    static constexpr const char* kTypeName = "BalanceResult";
    Balance balance;
    ENGINE_JSON_FIELDS(BalanceResult, balance)
};

/// An update the server offers; `type` TYPE_REQUIRED must be installed before playing on.
struct VersionUpdate {
    static constexpr const char* kTypeName = "VersionUpdate";
    static constexpr int32_t TYPE_REQUIRED = 2;
    int32_t type = 0;
    int32_t version = 0;
    std::string version_desc;
    std::string url;
    ENGINE_JSON_FIELDS(VersionUpdate, type, version, version_desc, url)
};

struct LoginResult {
    static constexpr const char* kTypeName = "LoginResult";
    int32_t user_id = 0;
    /// The login token. Never logged.
    std::string authorization;
    Balance balance;
    std::string data;
    /// The server's time in Unix seconds; 0 or less means none.
    int64_t time = 0;
    VersionUpdate version_update;
    /// When not empty, the reward-video ad unit that replaces the built-in one.
    std::string ad;
    ENGINE_JSON_FIELDS(LoginResult, user_id, authorization, balance, data, time, version_update, ad)
};

struct SmashResult {
    static constexpr const char* kTypeName = "SmashResult";
    int32_t type = 0;
    int32_t amount = 0;
    Balance balance;
    ENGINE_JSON_FIELDS(SmashResult, type, amount, balance)
};

struct CashRule {
    static constexpr const char* kTypeName = "CashRule";
    /// Rules reserved for new users.
    static constexpr int32_t TYPE_NEW_USER = 2;
    /// Payout through WeChat; any other `out_type` pays through Alipay.
    static constexpr int32_t OUT_WECHAT = 1;
    int32_t id = 0;
    std::string name;
    int32_t type = 0;
    int32_t in_amount = 0;
    int32_t out_type = 0;
    std::string out_amount;
    std::string current;
    ENGINE_JSON_FIELDS(CashRule, id, name, type, in_amount, out_type, out_amount, current)
};

struct CashRules {
    static constexpr const char* kTypeName = "CashRules";
    std::vector<CashRule> items;
    ENGINE_JSON_FIELDS(CashRules, items)
};

struct CashApplyHistory {
    static constexpr const char* kTypeName = "CashApplyHistory";
    static constexpr int32_t STATUS_SUCCEEDED = 4;
    static constexpr int32_t STATUS_FAILED = 10;
    int32_t id = 0;
    int32_t freeze_amount = 0;
    int32_t status = 0;
    std::string created_at;
    std::string updated_at;
    std::string currency;
    std::string name;
    std::string out_amount;
    int32_t out_type = 0;
    ENGINE_JSON_FIELDS(CashApplyHistory, id, freeze_amount, status, created_at, updated_at,
                       currency, name, out_amount, out_type)

    std::string statusInfo() const {
        if (status == STATUS_SUCCEEDED)
            return BaseFramework::Localization::Text("history_status_ok", "兑换成功");
        if (status == STATUS_FAILED)
            return BaseFramework::Localization::Text("history_status_failed", "兑换失败");
        return BaseFramework::Localization::Text("history_pending", "兑换中");
    }
    bool isWithDrawing() const { return status != STATUS_SUCCEEDED && status != STATUS_FAILED; }
    /// Negated text order of `created_at`: a sort with it puts the latest application first.
    static int CompareTime(const CashApplyHistory& a, const CashApplyHistory& b) {
        const int c = a.created_at.compare(b.created_at);
        return c < 0 ? 1 : (c > 0 ? -1 : 0);
    }
};

struct CashApplyHistorys {
    static constexpr const char* kTypeName = "CashApplyHistorys";
    int32_t page_index = 0;
    int32_t page_size = 0;
    int32_t total_size = 0;
    std::vector<CashApplyHistory> items;
    ENGINE_JSON_FIELDS(CashApplyHistorys, page_index, page_size, total_size, items)
};

/// One IP-information service of the remote configuration. Each map of `pair` names, under
/// "json_key", a member of the service's answer and, under "value_key", the name it is reported
/// under.
struct IpInfo {
    static constexpr const char* kTypeName = "IpInfo";
    std::string url;
    std::string ipkey;
    std::vector<std::map<std::string, std::string>> pair;
    ENGINE_JSON_FIELDS(IpInfo, url, ipkey, pair)
};

/// The remote configuration document: the servers to use (only the first counts) and the
/// IP-information services to consult.
struct S3IpInfo {
    static constexpr const char* kTypeName = "S3IpInfo";
    std::vector<std::string> servers;
    std::vector<IpInfo> ipinfos;
    ENGINE_JSON_FIELDS(S3IpInfo, servers, ipinfos)
};

/// The answer envelope. `code` 0 is success; the client itself reports -1 (CashServerErrorCode::
/// C_1) when the request failed in transport, with the transport's error text as `message`.
/// `data` is only meaningful when `code` is 0; otherwise it holds its zero value.
template <class T>
struct ResponseData {
    int32_t code = 0;
    std::string message;
    T data{};
    ENGINE_JSON_FIELDS(ResponseData, code, message, data)
};

/// The name of an answer type, for log lines.
template <class T>
struct CashTypeName {
    static std::string Get() { return T::kTypeName; }
};
template <>
struct CashTypeName<std::string> {
    static std::string Get() { return "String"; }
};
template <class T>
struct CashTypeName<ResponseData<T>> {
    static std::string Get() { return "ResponseData<" + CashTypeName<T>::Get() + ">"; }
};

}  // namespace cash
