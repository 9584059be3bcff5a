#pragma once

// The client side of WeChat's OAuth flow: the authorisation through the native WeChat activity
// (answered to the "WXListener" scene object), the OAuth web API, and head pictures.
//
//     WeChatUtil::Login([](bool ok, const std::string& code) {
//         if (ok) WeChatUtil::GetAccessToken(code, [](bool sent, const WXToken& t) { ... });
//     });
//
// What holds:
// - Every web call ends in exactly one completion on the main thread: (false, zero record) on a
//   transport failure or an answer that is not a JSON object; (true, record) otherwise, with
//   WeChat's own refusals in `errcode`.
// - Query values are URL-escaped, so a code or token cannot add query members.
// - The app secret, tokens and authorisation codes never reach a log line or the console.
// - Settings: "wechat.apiBase" (the API's root), "wechat.appId", "wechat.appSecret".

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/services/json/Json.h"
#include "session/records/AccountInfo.h"

namespace cash {

/// The scene object through which the native side reports the authorisation.
class WXListener : public engine::Component {
  public:
    static constexpr const char* kObjectName = "WXListener";
    using Finish = std::function<void(bool success, const std::string& code)>;

    /// Callback chain: every subscriber, in order.
    std::vector<Finish> onLoginFinish;

    void Awake() override;
    void OnLoginSuccess(const std::string& code);
    void OnLoginFailed(const std::string& reason);

  private:
    void Raise(bool success, const std::string& text);
};

/// Calls into the native WeChat activity.
class WeChatAndroid {
  public:
    static constexpr const char* kEntryActivity =
        "com.Tarnwellworks.vostrel.cn.wxapi.WXEntryActivity";
    /// Calls the class's static "Login"(activity, appId) if the class exists.
    static void Login(const std::string& appId);
};

class WeChatIOS {
  public:
    /// There is no WeChat login on iOS.
    static void WeChatLogin() {}
};

class WeChatUtil {
  public:
    using LoginFinish = WXListener::Finish;
    using ImageFinish = std::function<void(bool success, std::shared_ptr<engine::Texture> image)>;
    template <class T>
    using Completion = std::function<void(bool success, const T& record)>;

    static constexpr const char* kTag = "WeChatUtil";

    /// Remembers `onLoginFinish` (replacing any earlier one) and asks the native side.
    static void Login(LoginFinish onLoginFinish);
    /// Hands the native side's answer to the pending callback, if any.
    static void OnLoginFinish(bool success, const std::string& code);

    static void GetAccessToken(const std::string& code, Completion<session::WXToken> onCompletion);
    static void RefreshToken(const std::string& refresh_token,
                             Completion<session::WXToken> onCompletion);
    /// (true, true) when WeChat answers errcode 0; (true, false) on its refusal; (false, false)
    /// when the request failed.
    static void CheckTokenValid(const std::string& access_token, const std::string& openid,
                                std::function<void(bool success, bool valid)> onCompletion);
    static void GetUnionID(const std::string& access_token, const std::string& openid,
                           const std::string& lang, Completion<session::WXUnionID> onCompletion);
    /// A head picture: an empty URL fails at once; a cached one answers inside the call.
    static void GetImage(const std::string& url, ImageFinish onCompletion);

    /// Query members, in order; values are escaped when the URL is made.
    using Query = std::vector<std::pair<std::string, std::string>>;
    /// The endpoint's URL under "wechat.apiBase".
    static std::string Url(const std::string& path, const Query& query);
    /// The same URL with the secret, code and tokens masked, for the log.
    static std::string MaskedUrl(const std::string& path, const Query& query);
    /// An answer text for the log: token members masked; a text that is not JSON is not echoed.
    static std::string MaskedAnswer(const std::string& text);

    /// GET a JSON document and read it as `T`.
    template <class T>
    static void Get(const std::string& path, const Query& query, Completion<T> onCompletion) {
        GetText(path, query,
                [onCompletion = std::move(onCompletion)](bool ok, const std::string& text) {
                    T record{};
                    if (ok) {
                        auto read = engine::json::Read<T>(text);
                        if (read) {
                            record = std::move(*read);
                        } else {
                            BaseFramework::Log::E(kTag, "unreadable answer: " + read.error());
                            ok = false;
                        }
                    }
                    if (onCompletion) onCompletion(ok, record);
                });
    }

  private:
    static void GetText(const std::string& path, const Query& query,
                        std::function<void(bool, const std::string&)> onCompletion);
};

}  // namespace cash
