#include "cash/CashServerHelper.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "_Base/events/EventManager.h"
#include "_Base/tasks/CoroutineTask.h"
#include "cash/Balances.h"
#include "cash/LoginInfo.h"
#include "core/Const.h"
#include "core/NumFormatUtil.h"
#include "engine/core/App.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/settings/Settings.h"
#include "protocol/Paths.h"
#include "session/records/PlayerData.h"
#include "session/store/PlayerPrefsUtil.h"

using session::AccountInfo;
using session::PlayerData;
using session::PlayerPrefsUtil;
using session::WXUnionID;

using core::Const;
using core::NumFormatUtil;

namespace cash {

namespace {

using engine::json::Value;

constexpr const char* kTag = "CashServerHelper";
/// Log lines quote at most this much of a text that is not JSON.
constexpr size_t kLogTextCap = 512;

struct CashState {
    bool urlLoaded = false;
    std::string url;
    bool cipherTried = false;
    std::shared_ptr<engine::crypto::AesCbc> cipher;
    CashServerHelper::Transport transport;
    /// Operation name → the key of its last attempt, whose answer was lost.
    std::map<std::string, std::string> lostAnswers;
    /// Random bytes for keys, drawn from the system's generator a batch at a time (a draw per
    /// key cost a tenth of building a request).
    engine::Bytes keyBytes;
    size_t keyBytesUsed = 0;
};

CashState& State() {
    return engine::App::Current().State<CashState>();
}

bool DebugLogOn() {
    return BaseFramework::Log::IsLoggable(BaseFramework::Log::LogLevel::Debug);
}

// Builds the cipher on first use and returns null when the key settings are unusable. CashState
// keeps ownership of the result, so callers must not delete it.
engine::crypto::AesCbc* Cipher() {
    CashState& s = State();
    if (!s.cipherTried) {
        // Set before the attempt, so unusable settings are logged once and not again with each
        // request.
        s.cipherTried = true;
        const auto& settings = engine::Settings::Current();
        auto made = engine::crypto::AesCbc::Create(engine::ToBytes(settings.GetString("cash.key")),
                                                   engine::ToBytes(settings.GetString("cash.iv")));
        if (made)
            s.cipher = std::move(*made);
        else
            CashServerHelper::LogError("the settings cash.key and cash.iv are unusable: " +
                                       made.error());
    }
    return s.cipher.get();
}

/// A server entry of the remote configuration is a host with an optional port, nothing more: it
/// becomes the address every request and its token go to.
bool IsHostAndPort(const std::string& entry) {
    if (entry.empty() || entry.size() > 255) return false;
    for (char c : entry) {
        // A slash, an @ or a space would let an entry carry a path or user name, so they fail
        // here. Colons and brackets pass for forms such as `[::1]:8080`.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Walks objects and arrays in place and blanks the login token at any depth. `maskCode` is for
// outgoing bodies, where `code` is the one BindingPhone sends; in answers `code` is the result
// number and has to stay readable in the log.
void MaskMembers(Value& v, bool maskCode) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "authorization" || (maskCode && it.key() == "code")) {
                // A null stays null, so the log still shows that no token was there.
                if (!it.value().is_null()) it.value() = "***";
            } else {
                MaskMembers(it.value(), maskCode);
            }
        }
    } else if (v.is_array()) {
        for (auto& e : v) MaskMembers(e, maskCode);
    }
}

/// A member's value as text: texts as they are, anything else as its JSON.
std::string AsText(const Value& v) {
    // Dumping a text would add quotes, and a country code `cn` would then no longer equal "cn" in
    // GetS3Ipinfo.
    return v.is_string() ? v.get<std::string>() : engine::json::Dump(v);
}

engine::Routine SendRoutine(CashServerHelper::WireRequest wire,
                            CashServerHelper::Completion onCompletion) {
    auto request = engine::HttpRequest::PostForm(wire.url, wire.form);
    request->SetHeader("Authorization", wire.authorization)
        .SetHeader(CashServerHelper::kIdempotencyHeader, wire.idempotencyKey)
        .SetTimeout(engine::Settings::Current().GetDouble("cash.timeoutSeconds",
                                                          CashServerHelper::kPostTimeoutSeconds))
        .Send();
    co_await request;
    const std::string userId = std::to_string(PlayerData::accountInfo().user_id);
    if (request->result() == engine::HttpResult::Success && !request->text().empty()) {
        if (DebugLogOn())
            CashServerHelper::Log("Response: " + wire.url + ", " +
                                  CashServerHelper::Masked(request->text()) + ", " + userId);
        if (onCompletion) onCompletion(true, request->text());
        co_return;
    }
    std::string error = request->error();
    if (error.empty()) error = "empty answer";
    CashServerHelper::LogError("Response Error: " + wire.url + ", " +
                               std::to_string(request->responseCode()) + ", " + error + ", " +
                               userId);
    if (onCompletion) onCompletion(false, error);
}

// Same course as SendRoutine but without an Authorization header, since these addresses come from
// the settings or the remote configuration and have no use for the login token.
engine::Routine GetRoutine(std::string url, CashServerHelper::Completion onCompletion) {
    auto request = engine::HttpRequest::Get(url);
    request->SetTimeout(CashServerHelper::kGetTimeoutSeconds).Send();
    co_await request;
    if (request->result() == engine::HttpResult::Success && !request->text().empty()) {
        CashServerHelper::Log("Response: " + url + ", " +
                              CashServerHelper::Masked(request->text()));
        if (onCompletion) onCompletion(true, request->text());
        co_return;
    }
    std::string error = request->error();
    if (error.empty()) error = "empty answer";
    CashServerHelper::LogError("Response Error: " + url + ", " +
                               std::to_string(request->responseCode()) + ", " + error);
    if (onCompletion) onCompletion(false, error);
}

void StartRoutine(engine::Routine routine) {
    BaseFramework::TaskHelper::Create<BaseFramework::CoroutineTask>()
        ->Delay(std::move(routine))
        .Execute();
}

}  // namespace

// ---- ciphers ------------------------------------------------------------------------------------

std::optional<std::string> AESUtil::Encrypt(const std::string& text) {
    engine::crypto::AesCbc* cipher = Cipher();
    if (!cipher) return std::nullopt;
    // The text's own bytes, not a copy of them.
    return engine::crypto::Base64Encode(cipher->Encrypt(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

std::string MD5Uitl::getMD5Hash(const std::string& text) {
    return engine::crypto::Md5Hex(text);
}

// ---- the generic requests -------------------------------------------------------------------

const std::string& CashServerHelper::URL() {
    // The address comes from cash.url unless an earlier run stored a usable one. The returned
    // reference points into CashState, so its text changes when TryGetS3 accepts a new server.
    CashState& s = State();
    if (!s.urlLoaded) {
        s.urlLoaded = true;
        s.url = engine::Settings::Current().GetString("cash.url");
        if (PlayerPrefsUtil::KeyExists(kUrlPrefsKey)) {
            std::string stored = PlayerPrefsUtil::Load(kUrlPrefsKey, std::string());
            if (IsHttpUrl(stored))
                s.url = std::move(stored);
            else
                LogError("the stored CashServerURL is not an http address; using cash.url");
        }
    }
    return s.url;
}

void CashServerHelper::Log(const std::string& text) {
    BaseFramework::Log::D(kTag, text);
}
void CashServerHelper::LogError(const std::string& text) {
    BaseFramework::Log::E(kTag, text);
}

std::string CashServerHelper::Masked(const std::string& text, bool maskCode) {
    auto doc = engine::json::Parse(text);
    // The cap applies only to text that does not parse: 600 bytes become 512 plus three dots,
    // while JSON is logged whole after masking.
    if (!doc) return text.size() > kLogTextCap ? text.substr(0, kLogTextCap) + "..." : text;
    MaskMembers(*doc, maskCode);
    return engine::json::Dump(*doc);
}

std::optional<CashServerHelper::WireRequest> CashServerHelper::BuildRequest(const std::string& url,
                                                                            const Value& body,
                                                                            std::string key) {
    WireRequest wire;
    wire.url = url;
    wire.idempotencyKey = key.empty() ? NewOperationKey() : std::move(key);
    wire.plainBody = body.is_null() ? std::string("{}") : engine::json::Dump(body);
    std::optional<std::string> data = AESUtil::Encrypt(wire.plainBody);
    if (!data) return std::nullopt;
    const AccountInfo& account = PlayerData::accountInfo();
    const std::string userId = std::to_string(account.user_id);
    const std::string timestamp =
        std::to_string(engine::App::Current().clock().wallClockMs() / 1000);
    std::string signature = MD5Uitl::getMD5Hash(
        *data + engine::Settings::Current().GetString("cash.salt") + userId + timestamp);
    for (char& c : signature)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    wire.form = {
        {"data", std::move(*data)}, {"signature", std::move(signature)}, {"timestamp", timestamp}};
    wire.authorization = account.authorization.value_or(std::string());
    return wire;
}

// An empty transport brings back the HTTP coroutines, because Post and Get test it on each call.
void CashServerHelper::SetTransport(Transport transport) {
    State().transport = std::move(transport);
}

std::string CashServerHelper::NewOperationKey() {
    constexpr size_t kKeyBytes = 16, kBatch = 64 * kKeyBytes;
    CashState& s = State();
    if (s.keyBytesUsed + kKeyBytes > s.keyBytes.size()) {
        s.keyBytes = engine::crypto::RandomBytes(kBatch);
        s.keyBytesUsed = 0;
    }
    const std::span<const uint8_t, kKeyBytes> random(s.keyBytes.data() + s.keyBytesUsed, kKeyBytes);
    s.keyBytesUsed += kKeyBytes;
    return engine::crypto::GuidFromRandom(random);
}

std::string CashServerHelper::OperationKeyFor(const std::string& operation) {
    if (!operation.empty()) {
        auto& lost = State().lostAnswers;
        if (auto it = lost.find(operation); it != lost.end()) {
            std::string key = std::move(it->second);
            lost.erase(it);
            return key;
        }
    }
    return NewOperationKey();
}

void CashServerHelper::SettleOperation(const std::string& operation, const std::string& key,
                                       int32_t code) {
    if (operation.empty()) return;
    if (code == CashServerErrorCode::C_1)
        State().lostAnswers[operation] = key;
    else
        State().lostAnswers.erase(operation);
}

void CashServerHelper::Post(const std::string& url, const Value& body, Completion onCompletion,
                            std::string key) {
    std::optional<WireRequest> wire = BuildRequest(url, body, std::move(key));
    if (!wire) {
        // Still one callback, in a later frame, as for any failure.
        engine::App::Current().mainThread().Post([onCompletion = std::move(onCompletion)] {
            if (onCompletion) onCompletion(false, "the cash server cipher is not configured");
        });
        return;
    }
    // Masking parses the body: only when the line is written at all.
    if (DebugLogOn())
        Log("Request: " + url + ", " + Masked(wire->plainBody, true) + ", " + wire->form[1].second +
            ", " + std::to_string(PlayerData::accountInfo().user_id));
    if (const Transport& transport = State().transport) {
        transport(*wire, std::move(onCompletion));
        return;
    }
    StartRoutine(SendRoutine(std::move(*wire), std::move(onCompletion)));
}

// Neither encrypts nor signs, so it works even when the cipher settings are unusable.
void CashServerHelper::Get(const std::string& url, Completion onCompletion) {
    if (const Transport& transport = State().transport) {
        WireRequest wire;
        wire.method = "GET";
        wire.url = url;
        transport(wire, std::move(onCompletion));
        return;
    }
    StartRoutine(GetRoutine(url, std::move(onCompletion)));
}

// Splits an answer into its code, message and data without knowing the data's type. Returns
// nothing when the text is not an object or has no integer `code` that fits 32 bits.
std::optional<CashServerHelper::Envelope> CashServerHelper::ReadEnvelope(const std::string& text) {
    auto doc = engine::json::Parse(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    auto code = doc->find("code");
    if (code == doc->end() || !code->is_number_integer()) return std::nullopt;
    // Read as 64 bits before the range check: cut straight to 32 bits, 4294967296 would become 0
    // and pass for a success.
    const auto value = code->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    Envelope e;
    e.code = static_cast<int32_t>(value);
    if (auto m = doc->find("message"); m != doc->end() && !m->is_null()) e.message = AsText(*m);
    // The data goes on as JSON text for a later typed read; a null counts the same as a missing
    // member.
    if (auto d = doc->find("data"); d != doc->end() && !d->is_null())
        e.dataText = engine::json::Dump(*d);
    return e;
}

// ---- operations -----------------------------------------------------------------------------

void CashServerHelper::LoginAccepted(const LoginResult& login) {
    AccountInfo& account = PlayerData::accountInfo();
    account.user_id = login.user_id;
    account.authorization = login.authorization;
    cash::TakeBalance(login.balance);
    PlayerData::userInfo().Save();
    PlayerPrefsUtil::Flush();
}

void CashServerHelper::Login(Action<LoginResult> action, const std::string& operation) {
    Post<LoginResult>(
        URL() + protocol::path::Login, engine::json::ToJson(LoginInfo::GetDefault()),
        [action = std::move(action)](const ResponseData<LoginResult>& resp) {
            if (resp.code == CashServerErrorCode::C_0) LoginAccepted(resp.data);
            if (action) action(resp);
        },
        operation);
}

void CashServerHelper::SaveProgress(const std::string& progress, Action<std::string> action) {
    Post<std::string>(URL() + protocol::path::SaveProgress, Value{{"progress", progress}},
                      std::move(action));
}

void CashServerHelper::GetSmashResult(int32_t type, Action<SmashResult> action,
                                      const std::string& operation) {
    Post<SmashResult>(URL() + protocol::path::Smash, Value{{"type", type}}, std::move(action),
                      operation);
}

void CashServerHelper::CheckTaskCoin(int64_t amount, int32_t task_type, int32_t from_ad,
                                     Action<BalanceResult> action) {
    Value body = Value::object();
    body["amount"] = amount;
    body["task_type"] = task_type;
    body["from_ad"] = from_ad;
    Post<BalanceResult>(URL() + protocol::path::TaskCoin, body, std::move(action));
}

namespace {
// The body shared by the bubble, fly and consume requests, which differ only in their path.
Value AmountAndType(int64_t amount, int32_t type) {
    Value body = Value::object();
    body["amount"] = amount;
    body["type"] = type;
    return body;
}
}  // namespace

void CashServerHelper::CheckBubbleDiamond(int64_t amount, int32_t type,
                                          Action<BalanceResult> action) {
    Post<BalanceResult>(URL() + protocol::path::BubbleCoin, AmountAndType(amount, type),
                        std::move(action));
}

void CashServerHelper::CheckFlyDiamond(int64_t amount, int32_t type, Action<BalanceResult> action) {
    Post<BalanceResult>(URL() + protocol::path::FlyCoin, AmountAndType(amount, type),
                        std::move(action));
}

void CashServerHelper::ConsumeDiamond(int64_t amount, int32_t type, Action<BalanceResult> action,
                                      const std::string& operation) {
    Post<BalanceResult>(URL() + protocol::path::ConsumeCoin, AmountAndType(amount, type),
                        std::move(action), operation);
}

void CashServerHelper::CashApply(int32_t cash_config_id, const std::string& phone,
                                 const std::string& name, const std::string& wx_open_id,
                                 Action<BalanceResult> action, const std::string& operation) {
    Value body = Value::object();
    body["cash_config_id"] = cash_config_id;
    if (!phone.empty()) body[NumFormatUtil::IsEmail(phone) ? "email" : "phone"] = phone;
    if (!name.empty()) body["name"] = name;
    body["wx_open_id"] = wx_open_id;
    Post<BalanceResult>(URL() + protocol::path::CashApply, body, std::move(action), operation);
}

void CashServerHelper::CashRuleList(Action<CashRules> action) {
    Post<CashRules>(URL() + protocol::path::CashRuleList, Value::object(), std::move(action));
}

void CashServerHelper::CashHistory(int32_t page_index, int32_t page_size,
                                   Action<CashApplyHistorys> action) {
    Value body = Value::object();
    body["page_index"] = page_index;
    body["page_size"] = page_size;
    Post<CashApplyHistorys>(URL() + protocol::path::CashHistory, body, std::move(action));
}

void CashServerHelper::SendVerifyCode(const std::string& phone, Action<std::string> action) {
    Value body = Value::object();
    body["phone"] = "86" + phone;
    body["type"] = 1;
    Post<std::string>(URL() + protocol::path::SendVerifyCode, body, std::move(action));
}

void CashServerHelper::BindingPhone(const std::string& phone, const std::string& code,
                                    Action<std::string> action) {
    Value body = Value::object();
    body["phone"] = "86" + phone;
    body["code"] = code;
    Post<std::string>(URL() + protocol::path::BindPhone, body, std::move(action));
}

void CashServerHelper::BindingWechat(const WXUnionID& unionID, Action<std::string> action,
                                     const std::string& operation) {
    Value body = Value::object();
    body["open_id"] = unionID.openid;
    body["nickname"] = unionID.nickname;
    body["headimgurl"] = unionID.headimgurl;
    body["sex"] = unionID.sex;
    body["province"] = unionID.province;
    body["city"] = unionID.city;
    body["country"] = unionID.country;
    body["unionid"] = unionID.unionid;
    Post<std::string>(URL() + protocol::path::BindWechat, body, std::move(action), operation);
}

void CashServerHelper::RecordIP(const std::string& url, const IpFields& info,
                                Action<std::string> action) {
    Value body = Value::object();
    body["url"] = url;
    for (const auto& [key, value] : info)
        if (key != "url" && !body.contains(key)) body[key] = value;
    Post<std::string>(URL() + protocol::path::RecordIp, body, std::move(action));
}

// ---- remote configuration and IP information ---------------------------------------------------

void CashServerHelper::TryGetS3(std::function<void(bool)> call) {
    // Fetches the remote configuration, adopts its first server and then starts the IP lookups.
    // `call` gets true once the document could be read, even if its server entry was rejected, and
    // does not wait for the lookups.
    const std::string s3 = engine::Settings::Current().GetString("cash.s3");
    Get(s3, [call = std::move(call)](bool ok, const std::string& text) {
        if (!ok) {
            if (call) call(false);
            return;
        }
        auto config = engine::json::Read<S3IpInfo>(text);
        if (!config) {
            LogError("[S3] the remote configuration cannot be read: " + config.error());
            if (call) call(false);
            return;
        }
        auto& console = engine::App::Current().console();
        if (config->servers.empty()) {
            console.Error("[CashServerHelper][S3] servercount is 0");
        } else if (!IsHostAndPort(config->servers.front())) {
            console.Error("[CashServerHelper][S3] the first server is not a host[:port]; kept " +
                          URL());
        } else {
            URL();  // the stored address is read first so the new one replaces it
            State().url = "http://" + config->servers.front() + "/api";
            // Stored so that URL() finds it at the next start; the http prefix lets it pass
            // IsHttpUrl there.
            PlayerPrefsUtil::Save(kUrlPrefsKey, State().url);
            console.Log("[CashServerHelper][S3] get url: " + State().url);
        }
        // Comes after the address change, so the RecordIP reports go to the new server.
        for (const IpInfo& ipInfo : config->ipinfos) GetS3Ipinfo(ipInfo);
        if (call) call(true);
    });
}

void CashServerHelper::GetS3Ipinfo(const IpInfo& ipInfo) {
    // Captures a copy, because the configuration this entry belongs to is gone when the answer
    // arrives.
    Get(ipInfo.url, [ipInfo](bool ok, const std::string& text) {
        if (!ok) return;
        auto doc = engine::json::Parse(text);
        if (!doc || !doc->is_object()) {
            LogError("[S3] the IP information of " + ipInfo.url + " is not a JSON object");
            return;
        }
        // `CN` and `cn` both set the flag to true, any other value to false. Without the member
        // the flag keeps its value and no event is raised.
        if (auto cc = doc->find("country_code"); cc != doc->end()) {
            std::string code = AsText(*cc);
            for (char& c : code)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            PlayerData::deviceInfo().availiableState = code == "cn";
            // Raised after the flag is set, so listeners read the new value.
            BaseFramework::EventManager::InvokeEvent(Const::EventKey::ON_Get_COUNT);
        }
        IpFields info;
        for (const auto& pair : ipInfo.pair) {
            auto jsonKey = pair.find("json_key");
            auto valueKey = pair.find("value_key");
            // A mapping lacking either name is skipped, and the remaining ones still count.
            if (jsonKey == pair.end() || valueKey == pair.end()) continue;
            auto member = doc->find(jsonKey->second);
            if (member == doc->end()) continue;
            bool filled = false;
            // The first mapping found in the answer wins: if two use the value key `ip`, the
            // second is dropped. Mappings whose member is absent do not take the name, so a later
            // one can serve as a fallback.
            for (const auto& entry : info) filled = filled || entry.first == valueKey->second;
            if (!filled) info.emplace_back(valueKey->second, AsText(*member));
        }
        // Sent even when no field matched; the report then carries only the service's address.
        RecordIP(ipInfo.url, info);
    });
}

}  // namespace cash
