/*
 * Runs a small authorisation dialogue inside the game and turns its result into messages to the
 * listener object. A Login call passes its app id to the window builder, and the two button
 * handlers decide what follows: deny answers at once, while allow closes the window and posts the
 * app id to the API. The response handler then reports either the code it found or a failure. No
 * state is kept here besides the window object itself, which is looked up by name both to detect
 * an open window and to close it.
 */
#include "sdk/wechat/WeChatAuth.h"

#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/services/http/HttpRequest.h"
#include "engine/services/json/Json.h"
#include "engine/services/native/JavaBridge.h"
#include "engine/services/settings/Settings.h"
#include "engine/text/Translation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "sdk/widgets/Widgets.h"

namespace sdk {

namespace {

using widgets::Label;
using widgets::Picture;

constexpr int kWindowSortingOrder = 32100;  // above the game and its ad overlays

// Logs nothing when there is no current application.
void Line(const std::string& text) {
    if (engine::App* app = engine::App::TryCurrent()) app->console().Log(text);
}

void Answer(const char* method, const std::string& argument) {
    engine::NativeMessages::SendMessage(kWeChatListenerObject, method, argument);
}

void Close() {
    if (engine::GameObject* w = engine::GameObject::Find(kWeChatAuthWindow))
        engine::GameObject::Destroy(w);
}

/// Asks the API for a code for `appId` and reports the outcome.
void RequestCode(const std::string& appId) {
    // The path begins with its own slash, so every trailing one is cut from the base: a base
    // ending in "//" loses both, and the joined address has exactly one.
    std::string base = engine::Settings::Current().GetString("wechat.apiBase");
    while (!base.empty() && base.back() == '/') base.pop_back();
    auto request = engine::HttpRequest::PostForm(base + kWeChatAuthorizePath, {{"appid", appId}});
    // Weak: the transfer keeps the request alive until it completes; a strong capture would be a
    // cycle that never frees it.
    request->OnCompleted([weak = std::weak_ptr<engine::HttpRequest>(request)] {
        auto request = weak.lock();
        // Stays empty for a failed transfer, a body that is not a JSON object, a missing "code" or
        // one that is not text. These cases and an empty code in the response share the single
        // failure branch below, so the listener gets one answer per completed request.
        std::string code;
        if (request && request->result() == engine::HttpResult::Success) {
            auto doc = engine::json::Parse(request->text());
            if (doc && doc->is_object() && doc->contains("code") && (*doc)["code"].is_string())
                code = (*doc)["code"].get<std::string>();
        }
        if (code.empty()) {
            Line("[WXEntryActivity] authorisation failed: no code");
            Answer("OnLoginFailed", "ERR_AUTH_DENIED");
            return;
        }
        Answer("OnLoginSuccess", code);
    });
    request->Send();
}

void ShowWindow(const std::string& appId) {
    // A Login call made while the window is up is dropped together with its app id; the open
    // window keeps the id it was built with.
    if (engine::GameObject::Find(kWeChatAuthWindow)) return;  // one authorisation at a time
    auto* root = engine::GameObject::Create(kWeChatAuthWindow);
    // A scene change while the player is deciding must not take the window away, or the listener
    // would get no answer.
    engine::GameObject::DontDestroyOnLoad(root);
    engine::ui::RectTransform::Ensure(root);
    root->AddComponent<engine::ui::Canvas>()->SetSortingOrder(kWindowSortingOrder);
    root->AddComponent<engine::ui::GraphicRaycaster>();

    // The dim backdrop takes every touch: nothing under the window is hit.
    auto* backdrop = Picture(root, "Backdrop", 0, 0, engine::ui::kDesignWidth,
                             engine::ui::kDesignHeight, {0, 0, 0, 0.6f});
    // Replaces the fixed design-size placing, so a canvas of another shape is covered to its edges
    // too.
    engine::ui::RectTransform::Of(backdrop->gameObject())->Stretch();
    backdrop->gameObject()->AddComponent<engine::ui::Button>();

    auto* card = Picture(root, "Card", 0, -200, 660, 520, {0.97f, 0.97f, 0.97f, 1})->gameObject();
    const engine::Color dark{0.1f, 0.1f, 0.1f, 1}, grey{0.45f, 0.45f, 0.45f, 1};
    Label(card, "Title", engine::text::Translate("wechat_title", "微信授权登录"), 36, 0, 200, 600,
          60, dark);
    Label(card, "App", engine::text::Translate("wechat_app", "「蛋蛋合成」申请使用"), 30, 0, 120,
          600, 50, dark);
    Label(card, "Scope",
          engine::text::Translate("wechat_scope", "获得你的公开信息（昵称、头像等）"), 28, 0, 50,
          600, 50, grey);

    auto* allow = Picture(card, "Allow", 150, -150, 240, 88, {0.03f, 0.76f, 0.38f, 1});
    Label(allow->gameObject(), "Label", engine::text::Translate("wechat_allow", "允许"), 32, 0, 0,
          240, 88, engine::Color::White());
    // The id is captured by copy, because the click comes after ShowWindow has returned and its
    // reference may be dead.
    allow->gameObject()->AddComponent<engine::ui::Button>()->onClick.AddListener([appId] {
        Close();
        RequestCode(appId);
    });
    auto* deny = Picture(card, "Deny", -150, -150, 240, 88, {0.9f, 0.9f, 0.9f, 1});
    Label(deny->gameObject(), "Label", engine::text::Translate("wechat_deny", "拒绝"), 32, 0, 0,
          240, 88, {0.2f, 0.2f, 0.2f, 1});
    // Sends no request, and its error text differs from the one for a missing code, so the
    // listener can tell a refusal from a failure.
    deny->gameObject()->AddComponent<engine::ui::Button>()->onClick.AddListener([] {
        Close();
        Answer("OnLoginFailed", "ERR_USER_CANCEL");
    });
}

}  // namespace

// The Java call returns an empty value straight away, so the outcome travels only through the
// listener messages. With fewer than two arguments the app id is empty and the window still opens.
void RegisterWeChat() {
    engine::JavaRegistry::Current()
        .Define(kWeChatEntryActivity)
        .Static("Login", [](const engine::JavaArgs& args) -> engine::JavaValue {
            // args: the activity and the app id (the activity plays no part on the desktop).
            const std::string appId = args.size() > 1 ? args.Get<std::string>(1) : std::string();
            ShowWindow(appId);
            return engine::JavaValue();
        });
}

}  // namespace sdk
