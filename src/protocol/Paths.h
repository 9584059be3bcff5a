#pragma once

/// The cash server's operations, as paths under its base URL. The client posts to them and the
/// local server installs its operations under them; the wire tests spell them out on their own.
namespace protocol::path {

inline constexpr const char* Login = "/v1/user/login";
inline constexpr const char* SaveProgress = "/v1/user/progress/save";
inline constexpr const char* Smash = "/v1/plovery/smash";
inline constexpr const char* TaskCoin = "/v1/dailytask/coin";
inline constexpr const char* BubbleCoin = "/v1/bubble/coin";
inline constexpr const char* FlyCoin = "/v1/fly/coin";
inline constexpr const char* ConsumeCoin = "/v1/coin/consume";
inline constexpr const char* CashApply = "/v1/cash/apply";
inline constexpr const char* CashRuleList = "/v1/cash/rulelist";
inline constexpr const char* CashHistory = "/v1/cash/history";
inline constexpr const char* SendVerifyCode = "/v1/verifycode/get";
inline constexpr const char* BindPhone = "/v1/user/phone/bind";
inline constexpr const char* BindWechat = "/v1/user/wechat/bind";
inline constexpr const char* RecordIp = "/v1/ip/record";

}  // namespace protocol::path
