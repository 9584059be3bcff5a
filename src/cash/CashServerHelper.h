#pragma once

// The client of the game's cash server.
//
// Every operation is one HTTP POST of a form to `URL()` + a path. The form holds, in this order,
// "data" (the compact JSON body, AES-128-CBC with the fixed IV, PKCS#7, Base64), "signature"
// (lowercase MD5 of data + salt + user id + timestamp) and "timestamp" (wall clock, whole Unix
// seconds, read once per request); the header "Authorization" carries the login token, empty
// before the first login. Answers are JSON envelopes, decoded into ResponseData<T>.
//
//     CashServerHelper::ConsumeDiamond(300, CashServerHelper::CONSUME_SPEEDUP,
//         [](const ResponseData<BalanceResult>& resp) {
//             if (resp.code == CashServerErrorCode::C_0) UseBalance(resp.data.balance);
//             else if (resp.code == CashServerErrorCode::C_1) ShowNetworkError(...);
//         });
//
// What holds:
// - Every request ends in exactly one callback, on the main thread, in a later frame (never
//   inside the call), on success and failure alike. A callback may be empty.
// - Transport failures — no connection, an HTTP error status, an empty answer, the time-out, and
//   an answer that is not a JSON object with an integer "code" — arrive as `code` -1 with a
//   reason in `message` and a zero `data`. A server refusal arrives as its code with a zero
//   `data`. Callers read `data` only when `code` is 0.
// - Each request captures its body, user id, token and timestamp when it is built; answers of
//   requests in flight may arrive in any order.
// - Nothing retries and nothing is shown to the player here; callers decide.
// - Every POST carries the header "Idempotency-Key": one key per operation the player starts,
//   sent again by every attempt of it, so the cash server applies an operation once however
//   often its answer is lost. An operation a caller names (`operation`, e.g. "speedup") keeps
//   its key while its outcome is unknown: after a lost answer (code -1) the next attempt under
//   the same name repeats the key (the server then answers its first answer and applies
//   nothing); any answer of the server ends the operation, and the next attempt is a new one
//   with a new key. Unnamed requests are one-off operations with a key of their own.
// - The log never carries the login token or a phone verification code.
// - Settings: "cash.url" (base URL, replaced by the stored "CashServerURL" and by the remote
//   configuration), "cash.s3" (remote configuration document), "cash.key" and "cash.iv"
//   (16 ASCII characters each), "cash.salt" (the signing salt).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "_Base/log/Log.h"
#include "cash/CashRecords.h"
#include "cash/CashServerErrorCode.h"
#include "engine/services/json/Json.h"

namespace session {
struct WXUnionID;
}

namespace cash {

/// The request body cipher: AES-128-CBC with the fixed IV of the settings, PKCS#7, Base64 text.
/// One encryptor is made at first use and serves every request.
class AESUtil {
  public:
    /// Absent (logged once) when "cash.key" or "cash.iv" is not 16 bytes.
    static std::optional<std::string> Encrypt(const std::string& text);
};

class MD5Uitl {
  public:
    /// MD5 of the text's bytes as 32 uppercase hexadecimal digits; empty if it cannot be made.
    static std::string getMD5Hash(const std::string& text);
};

class CashServerHelper {
  public:
    template <class T>
    using Action = std::function<void(const ResponseData<T>&)>;
    /// (success, the answer text) or (false, the transport's error text).
    using Completion = std::function<void(bool success, const std::string& text)>;
    /// The members of an IP report, in the order they were found.
    using IpFields = std::vector<std::pair<std::string, std::string>>;

    /// `type` of ConsumeDiamond.
    static constexpr int32_t CONSUME_SPEEDUP = 1;
    static constexpr int32_t CONSUME_SHOP_EGG = 2;
    /// A POST that has not ended by then fails as a transport failure, so a stalled server
    /// cannot hold its caller (the boot included) for ever (setting "cash.timeoutSeconds").
    static constexpr double kPostTimeoutSeconds = 30;
    static constexpr double kGetTimeoutSeconds = 10;
    static constexpr const char* kUrlPrefsKey = "CashServerURL";
    static constexpr const char* kIdempotencyHeader = "Idempotency-Key";

    // ---- operations (paths after URL(); body members in this order) --------------------------

    /// "/v1/user/login", body LoginInfo::GetDefault(). On code 0, before `action`: stores the
    /// user id and the token, overwrites both balances, saves UserInfo and flushes the store.
    static void Login(Action<LoginResult> action, const std::string& operation = {});
    /// "/v1/user/progress/save" {"progress"}.
    static void SaveProgress(const std::string& progress, Action<std::string> action = {});
    /// "/v1/plovery/smash" {"type"}.
    static void GetSmashResult(int32_t type, Action<SmashResult> action,
                               const std::string& operation = {});
    /// "/v1/dailytask/coin" {"amount", "task_type", "from_ad"}.
    static void CheckTaskCoin(int64_t amount, int32_t task_type, int32_t from_ad,
                              Action<BalanceResult> action);
    /// "/v1/bubble/coin" {"amount", "type"}.
    static void CheckBubbleDiamond(int64_t amount, int32_t type, Action<BalanceResult> action);
    /// "/v1/fly/coin" {"amount", "type"}.
    static void CheckFlyDiamond(int64_t amount, int32_t type, Action<BalanceResult> action);
    /// "/v1/coin/consume" {"amount", "type"}: CONSUME_SHOP_EGG or CONSUME_SPEEDUP.
    static void ConsumeDiamond(int64_t amount, int32_t type, Action<BalanceResult> action,
                               const std::string& operation = {});
    /// "/v1/cash/apply" {"cash_config_id", then "email" or "phone" (only when `phone` is not
    /// empty; "email" when it has an e-mail's form), then "name" (only when not empty), then
    /// "wx_open_id"}.
    static void CashApply(int32_t cash_config_id, const std::string& phone, const std::string& name,
                          const std::string& wx_open_id, Action<BalanceResult> action,
                          const std::string& operation = {});
    /// "/v1/cash/rulelist" {}.
    static void CashRuleList(Action<CashRules> action);
    /// "/v1/cash/history" {"page_index", "page_size"}.
    static void CashHistory(int32_t page_index, int32_t page_size,
                            Action<CashApplyHistorys> action);
    /// "/v1/verifycode/get" {"phone": "86" + phone, "type": 1}.
    static void SendVerifyCode(const std::string& phone, Action<std::string> action);
    /// "/v1/user/phone/bind" {"phone": "86" + phone, "code"}.
    static void BindingPhone(const std::string& phone, const std::string& code,
                             Action<std::string> action);
    /// "/v1/user/wechat/bind" {"open_id", "nickname", "headimgurl", "sex", "province", "city",
    /// "country", "unionid"}.
    static void BindingWechat(const session::WXUnionID& unionID, Action<std::string> action,
                              const std::string& operation = {});
    /// "/v1/ip/record" {"url", then every member of `info` except one named "url"}.
    static void RecordIP(const std::string& url, const IpFields& info,
                         Action<std::string> action = {});

    // ---- remote configuration and IP information ---------------------------------------------

    /// Fetches the remote configuration ("cash.s3") and applies it: the first server entry
    /// becomes URL() = "http://" + entry + "/api" and is stored under "CashServerURL"; every
    /// IP-information service is consulted (not waited for). `call(true)` when the document was
    /// fetched and read, `call(false)` otherwise (nothing changed then).
    static void TryGetS3(std::function<void(bool)> call);
    /// Consults one IP-information service: "country_code" sets DeviceInfo.availiableState
    /// (not saved) and raises "ON_Get_COUNT"; the members named by `pair` are reported through
    /// RecordIP. A failed service is skipped.
    static void GetS3Ipinfo(const IpInfo& ipInfo);

    // ---- the generic requests ----------------------------------------------------------------

    /// The encrypted, signed POST of `body` (null: "{}") to `url`, under the key `key` (empty:
    /// a fresh one).
    static void Post(const std::string& url, const engine::json::Value& body,
                     Completion onCompletion, std::string key = {});
    /// Post, then the envelope decoding; `operation` names the player's operation it is an
    /// attempt of (empty: a one-off).
    template <class T>
    static void Post(const std::string& url, const engine::json::Value& body, Action<T> action,
                     const std::string& operation = {}) {
        std::string key = OperationKeyFor(operation);
        Post(
            url, body,
            [url, action = std::move(action), operation, key](bool ok, const std::string& text) {
                ResponseData<T> result = Decode<T>(url, ok, text);
                SettleOperation(operation, key, result.code);
                if (action) action(result);
            },
            key);
    }

    /// A fresh key: 128 random bits as a GUID text.
    static std::string NewOperationKey();
    /// The key of the next attempt of the operation named `operation`: the one its last
    /// attempt was sent with when that attempt's answer was lost, else a fresh one. The kept
    /// key is handed out once, so two attempts in flight never share one.
    static std::string OperationKeyFor(const std::string& operation);
    /// After an attempt's answer: a lost answer (code -1) keeps `key` for the next attempt of
    /// `operation`; any other code ends the operation. Unnamed operations keep nothing.
    static void SettleOperation(const std::string& operation, const std::string& key, int32_t code);
    /// A plain GET (not encrypted, signed or authorised) with a 10 s time-out.
    static void Get(const std::string& url, Completion onCompletion);

    /// Decodes an answer: (false or empty) → -1 with the text as message; not a JSON object
    /// with an integer "code" → -1; code ≠ 0 or no/empty "data" → zero data; a "data" that does
    /// not read as T → logged, then the whole text read as ResponseData<T>, and if that fails
    /// too → logged, zero data under the answer's code and message.
    template <class T>
    static ResponseData<T> Decode(const std::string& url, bool ok, const std::string& text);

    /// The base URL now: "cash.url", replaced by the stored "CashServerURL" at first use and by
    /// the remote configuration.
    static const std::string& URL();

    /// Debug and error lines under the source name "CashServerHelper".
    static void Log(const std::string& text);
    static void LogError(const std::string& text);
    /// A JSON text for the log: values of members named "authorization" (tokens) and "code"
    /// (verification codes, request bodies only) replaced; a text that is not JSON is cut short.
    static std::string Masked(const std::string& text, bool maskCode = false);

    // ---- the wire ----------------------------------------------------------------------------

    /// One request as it goes out.
    struct WireRequest {
        /// "POST" for the operations, "GET" for the remote configuration and IP services.
        std::string method = "POST";
        std::string url;
        /// The JSON text before encryption (for inspection; never sent).
        std::string plainBody;
        /// "data", "signature", "timestamp", in this order.
        std::vector<std::pair<std::string, std::string>> form;
        std::string authorization;
        /// The "Idempotency-Key" header of a POST; empty for GETs.
        std::string idempotencyKey;
    };
    /// Builds the request (encrypts, signs) under `key` (empty: a fresh one); absent when the
    /// cipher settings are unusable.
    static std::optional<WireRequest> BuildRequest(const std::string& url,
                                                   const engine::json::Value& body,
                                                   std::string key = {});
    /// Takes requests (POSTs and GETs) instead of HTTP, so tests of the callers answer them by
    /// hand; empty: HTTP. The transport must call the completion exactly once, on the main thread.
    using Transport = std::function<void(const WireRequest& request, Completion onCompletion)>;
    static void SetTransport(Transport transport);

  private:
    struct Envelope {
        int32_t code = 0;
        std::string message;
        /// The "data" member's JSON text; empty when missing or null.
        std::string dataText;
    };
    /// Absent when the text is not a JSON object with an integer "code".
    static std::optional<Envelope> ReadEnvelope(const std::string& text);
    static void LoginAccepted(const LoginResult& login);
};

template <class T>
ResponseData<T> CashServerHelper::Decode(const std::string& url, bool ok, const std::string& text) {
    ResponseData<T> result;
    if (!ok || text.empty()) {
        result.code = CashServerErrorCode::C_1;
        result.message = text;
        return result;
    }
    std::optional<Envelope> envelope = ReadEnvelope(text);
    if (!envelope) {
        LogError("Response not an envelope: " + url);
        result.code = CashServerErrorCode::C_1;
        result.message = "invalid answer from the cash server";
        return result;
    }
    result.code = envelope->code;
    result.message = envelope->message;
    if (result.code != CashServerErrorCode::C_0 || envelope->dataText.empty()) return result;
    auto data = engine::json::Read<T>(envelope->dataText);
    if (data) {
        result.data = std::move(*data);
        return result;
    }
    LogError("DeserializeJsonError 1: " + url + ", " + CashTypeName<T>::Get() + ", " +
             Masked(envelope->dataText) + ", " + data.error());
    auto whole = engine::json::Read<ResponseData<T>>(text);
    if (whole) return std::move(*whole);
    LogError("DeserializeJsonError 2: " + url + ", " + CashTypeName<ResponseData<T>>::Get() + ", " +
             Masked(text) + ", " + whole.error());
    return result;
}

}  // namespace cash
