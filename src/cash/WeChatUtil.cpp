#include "cash/WeChatUtil.h"

#include <map>
#include <set>

#include "_Base/native/AndroidNative.h"
#include "_Base/tasks/CoroutineTask.h"
#include "engine/core/App.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"

using session::WXToken;
using session::WXUnionID;

namespace cash {

namespace {

/// Query members and answer members that are secrets: never written to a log.
const std::set<std::string, std::less<>> kSecretMembers = {"secret", "code", "access_token",
                                                           "refresh_token"};

// Shared by the login and the image cache. `pending` holds one callback, so a second Login
// replaces the first one's; `textureDic` shares ownership of its textures with the callers.
struct WeChatState {
    WeChatUtil::LoginFinish pending;
    engine::Handle<WXListener> listener;
    std::map<std::string, std::shared_ptr<engine::Texture>> textureDic;
};

WeChatState& State() {
    return engine::App::Current().State<WeChatState>();
}

// Drops the line when no app is current, whereas State() goes through App::Current().
void Console(const std::string& line) {
    if (engine::App* app = engine::App::TryCurrent()) app->console().Log(line);
}

/// The listener the native side answers to, made on first use and kept for the run.
void EnsureListener() {
    // The early return also keeps OnLoginFinish subscribed once per listener; a second
    // subscription would run the pending callback twice for one answer.
    WeChatState& s = State();
    if (s.listener) return;
    engine::GameObject* object = engine::GameObject::Create(WXListener::kObjectName);
    WXListener* listener = object->AddComponent<WXListener>();
    listener->onLoginFinish.push_back(&WeChatUtil::OnLoginFinish);
    s.listener = listener;
}

void StartRoutine(engine::Routine routine) {
    BaseFramework::TaskHelper::Create<BaseFramework::CoroutineTask>()
        ->Delay(std::move(routine))
        .Execute();
}

// Parameters are taken by value because the coroutine outlives the call that started it. `url` is
// requested, while `logUrl` is the masked twin and the only one of the two that is logged.
engine::Routine GetRoutine(std::string url, std::string logUrl,
                           std::function<void(bool, const std::string&)> onCompletion) {
    auto request = engine::HttpRequest::Get(std::move(url));
    request->Send();
    co_await request;
    // An empty body counts as a failure even when the transfer succeeded. The request then may
    // carry no error text, hence the "empty answer" substitute below.
    if (request->result() == engine::HttpResult::Success && !request->text().empty()) {
        BaseFramework::Log::D(WeChatUtil::kTag, "Response: " + logUrl + ", " +
                                                    WeChatUtil::MaskedAnswer(request->text()));
        if (onCompletion) onCompletion(true, request->text());
        co_return;
    }
    std::string error = request->error();
    if (error.empty()) error = "empty answer";
    BaseFramework::Log::E(WeChatUtil::kTag, "Response Error: " + logUrl + ", " + error);
    if (onCompletion) onCompletion(false, error);
}

// Two downloads of one URL may overlap, since the cache is filled only at the end; each caller
// then gets the texture of its own download.
engine::Routine ImageRoutine(std::string url, WeChatUtil::ImageFinish onCompletion) {
    auto request = engine::HttpRequest::GetTexture(url);
    request->Send();
    co_await request;
    if (request->result() != engine::HttpResult::Success) {
        BaseFramework::Log::E(WeChatUtil::kTag, "head image download failed: " + request->error());
        if (onCompletion) onCompletion(false, nullptr);
        co_return;
    }
    std::shared_ptr<engine::Texture> image = request->texture();
    if (onCompletion) onCompletion(true, image);
    // A successful request without a texture is reported as (true, null) but not cached, so the
    // next GetImage downloads again.
    if (image) State().textureDic.try_emplace(url, image);  // the first finished one stays
}

// Trailing slashes of the base are dropped because the paths used here start with one. For
// "/sns/auth" with access_token "T" and openid "O" the result ends in
// "/sns/auth?access_token=T&openid=O", or "?access_token=***&openid=O" when masked.
std::string Join(const std::string& path, const WeChatUtil::Query& query, bool mask) {
    std::string url = engine::Settings::Current().GetString("wechat.apiBase");
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += path;
    char sep = '?';
    for (const auto& [name, value] : query) {
        url += sep;
        url += engine::HttpRequest::Escape(name) + "=";
        url += mask && kSecretMembers.count(name) ? std::string("***")
                                                  : engine::HttpRequest::Escape(value);
        sep = '&';
    }
    return url;
}

}  // namespace

// ---- the listener ------------------------------------------------------------------------------

void WXListener::Awake() {
    // The native side addresses the object by this name; it lives for the whole run.
    gameObject()->SetName(kObjectName);
    engine::GameObject::DontDestroyOnLoad(gameObject());
    OnMessage("OnLoginSuccess", [this](const std::string& code) { OnLoginSuccess(code); });
    OnMessage("OnLoginFailed", [this](const std::string& reason) { OnLoginFailed(reason); });
}

// Works on a copy, so a subscriber added during the loop is first called for the next answer.
void WXListener::Raise(bool success, const std::string& text) {
    const std::vector<Finish> chain = onLoginFinish;  // a subscriber may change the chain
    for (const Finish& f : chain)
        if (f) f(success, text);
}

void WXListener::OnLoginSuccess(const std::string& code) {
    Raise(true, code);
    Console("[WXListener] OnLoginSuccess (code withheld)");  // the code is a credential
}

void WXListener::OnLoginFailed(const std::string& reason) {
    Raise(false, reason);
    Console("[WXListener] OnLoginFailed " + reason);
}

// ---- the native side ---------------------------------------------------------------------------

void WeChatAndroid::Login(const std::string& appId) {
    try {
        engine::JavaClass jc(kEntryActivity);
        jc.CallStatic("Login", BaseFramework::AndroidNative::currentActivity(), appId);
    } catch (const engine::JavaException& e) {
        // No native class: no answer ever comes; the caller's guard releases itself.
        BaseFramework::Log::E(WeChatUtil::kTag,
                              std::string("WeChat login unavailable: ") + e.what());
    }
    Console("[WXEntryActivity] [Vexor] Login");
}

// ---- the operations ----------------------------------------------------------------------------

void WeChatUtil::Login(LoginFinish onLoginFinish) {
    // The listener and the callback must both be in place before the native call, or an early
    // answer would find nobody to take it.
    EnsureListener();
    State().pending = std::move(onLoginFinish);
    WeChatAndroid::Login(engine::Settings::Current().GetString("wechat.appId"));
}

void WeChatUtil::OnLoginFinish(bool success, const std::string& code) {
    // Never cleared: a late answer of an earlier authorisation goes to the newest callback.
    if (const LoginFinish& pending = State().pending) pending(success, code);
}

std::string WeChatUtil::Url(const std::string& path, const Query& query) {
    return Join(path, query, false);
}

std::string WeChatUtil::MaskedUrl(const std::string& path, const Query& query) {
    return Join(path, query, true);
}

// Compares the names of top-level members and replaces the value whatever its type. Text that is
// not a JSON object is reduced to its size, so 12 bytes of HTML become "(12 bytes, not a JSON
// object)".
std::string WeChatUtil::MaskedAnswer(const std::string& text) {
    auto doc = engine::json::Parse(text);
    if (!doc || !doc->is_object())
        return "(" + std::to_string(text.size()) + " bytes, not a JSON object)";
    for (auto& [name, value] : doc->items())
        if (kSecretMembers.count(name)) value = "***";
    return engine::json::Dump(*doc);
}

// Builds the URL twice from the same query, once to send and once for the log.
void WeChatUtil::GetText(const std::string& path, const Query& query,
                         std::function<void(bool, const std::string&)> onCompletion) {
    StartRoutine(GetRoutine(Url(path, query), MaskedUrl(path, query), std::move(onCompletion)));
}

// Trades the code delivered by Login for a token record. MaskedUrl hides both "secret" and "code"
// of this query.
void WeChatUtil::GetAccessToken(const std::string& code, Completion<WXToken> onCompletion) {
    const auto& settings = engine::Settings::Current();
    Get<WXToken>("/sns/oauth2/access_token",
                 {{"appid", settings.GetString("wechat.appId")},
                  {"secret", settings.GetString("wechat.appSecret")},
                  {"code", code},
                  {"grant_type", "authorization_code"}},
                 std::move(onCompletion));
}

void WeChatUtil::RefreshToken(const std::string& refresh_token, Completion<WXToken> onCompletion) {
    Get<WXToken>("/sns/oauth2/refresh_token",
                 {{"appid", engine::Settings::Current().GetString("wechat.appId")},
                  {"grant_type", "refresh_token"},
                  {"refresh_token", refresh_token}},
                 std::move(onCompletion));
}

// The callback gets (request succeeded, token valid). A refused token gives (true, false), a
// failed request (false, false).
void WeChatUtil::CheckTokenValid(const std::string& access_token, const std::string& openid,
                                 std::function<void(bool, bool)> onCompletion) {
    Get<WXToken>("/sns/auth", {{"access_token", access_token}, {"openid", openid}},
                 [onCompletion = std::move(onCompletion)](bool ok, const WXToken& t) {
                     // Testing `ok` first keeps the second flag false on a failed request,
                     // whatever errcode holds then.
                     if (onCompletion) onCompletion(ok, ok && t.errcode == 0);
                 });
}

void WeChatUtil::GetUnionID(const std::string& access_token, const std::string& openid,
                            const std::string& lang, Completion<WXUnionID> onCompletion) {
    Get<WXUnionID>("/sns/userinfo",
                   {{"access_token", access_token}, {"openid", openid}, {"lang", lang}},
                   std::move(onCompletion));
}

// An empty URL or a cache hit calls back before this method returns; a download calls back later.
// Callers must cope with both orders.
void WeChatUtil::GetImage(const std::string& url, ImageFinish onCompletion) {
    if (url.empty()) {
        if (onCompletion) onCompletion(false, nullptr);
        return;
    }
    auto& cache = State().textureDic;
    if (auto it = cache.find(url); it != cache.end()) {
        if (onCompletion) onCompletion(true, it->second);
        return;
    }
    StartRoutine(ImageRoutine(url, std::move(onCompletion)));
}

}  // namespace cash
