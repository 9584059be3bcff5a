#pragma once

// The desktop stand-in of the WeChat app's authorisation: the native entry activity's static
// "Login"(activity, appId) opens a window of its own above the game asking the player to let the
// app read their WeChat profile. Allow asks the WeChat API (the local server under
// "wechat.apiBase") for an authorisation code and reports it to the "WXListener" scene object as
// "OnLoginSuccess"; deny, or a code that cannot be had, reports "OnLoginFailed". Either answer
// arrives through the engine's message-to-object call, in a later frame, as the phone's would.

namespace sdk {

inline constexpr const char* kWeChatEntryActivity =
    "com.Tarnwellworks.vostrel.cn.wxapi.WXEntryActivity";
/// The window's root object (the automation finds "Allow" and "Deny" under it).
inline constexpr const char* kWeChatAuthWindow = "WeChatAuthWindow";
inline constexpr const char* kWeChatListenerObject = "WXListener";
inline constexpr const char* kWeChatAuthorizePath = "/sns/desktop/authorize";

/// Registers the entry activity with the current application's Java registry.
void RegisterWeChat();

}  // namespace sdk
