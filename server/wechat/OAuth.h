#pragma once

#include "engine/services/common/Result.h"
#include "server/core/Context.h"
#include "server/core/Router.h"

/// WeChat's OAuth web API as the game meets it, played under "wechat.apiBase": the desktop
/// authorisation step asks for a code, the game exchanges it for tokens and reads the user.
namespace server::wechat {

/// Where the desktop authorisation window asks for a code (POST form: `appid`, optional `user`).
inline constexpr const char* kAuthorizePath = "/sns/desktop/authorize";
/// Where a test user's head picture is served (the user info's `headimgurl` points here).
inline constexpr const char* kHeadImagePath = "/sns/headimg";

/// Code lifetimes, as WeChat's: a code lives five minutes, an access token two hours, a refresh
/// token thirty days.
inline constexpr std::int64_t kCodeLifeSeconds = 300;
inline constexpr std::int64_t kAccessLifeSeconds = 7200;
inline constexpr std::int64_t kRefreshLifeSeconds = 30 * 24 * 3600;

/// WeChat's error codes that the endpoints answer.
enum ErrCode : int {
    kBadCredential = 40001,
    kBadGrantType = 40002,
    kBadOpenId = 40003,
    kBadAppId = 40013,
    kBadCode = 40029,
    kBadRefreshToken = 40030,
    kBadSecret = 40125,
    kCodeUsed = 40163,
    kAccessExpired = 42001,
    kRefreshExpired = 42002,
    kCodeExpired = 42003,
};

engine::Status InstallOAuth(Router& router, ServerContext& context);

/// A small PNG of one colour with a lighter disc (the test user's head picture).
std::string HeadPicturePng(int size, std::uint32_t rgb);

}  // namespace server::wechat
