#pragma once

#include <cstdint>

/// The cash server's result codes by meaning (docs/server.md says when the local server sends
/// each). The client's table (`CashServerErrorCode::C_<number>`) and the server's refusals are
/// both written from these, so one number has one name.
namespace protocol::code {

inline constexpr int32_t Ok = 0;
/// The client's own: the request failed in transport.
inline constexpr int32_t TransportFailure = -1;
inline constexpr int32_t ServerError = 500;

// The request itself.
inline constexpr int32_t FormIncomplete = 10101;  // "data", "signature" or "timestamp" missing
inline constexpr int32_t BodyUnreadable = 10102;  // not Base64, not our cipher, not a JSON object
inline constexpr int32_t BadSignature = 10103;    // signature does not match
inline constexpr int32_t StaleTimestamp = 10104;  // timestamp outside the window
inline constexpr int32_t NoToken = 10201;         // no "Authorization"
inline constexpr int32_t UnknownToken = 10202;    // token not issued, or replaced by a later login
inline constexpr int32_t BadMember = 10204;       // a body member missing or of the wrong kind
inline constexpr int32_t KeyReused = 10205;       // an Idempotency-Key sent again with another body
inline constexpr int32_t NoSuchPath = 20101;

// Login and progress.
inline constexpr int32_t LoginNoDevice = 30101;  // "d_udid" empty
inline constexpr int32_t DeviceBlocked = 30201;  // the device is on the server's blocked list
inline constexpr int32_t ProgressUnreadable = 30301;

// Phone and WeChat binding.
inline constexpr int32_t PhoneMalformed = 30401;
inline constexpr int32_t VerifyCodeWrong = 30402;
inline constexpr int32_t VerifyCodeExpired = 30403;
inline constexpr int32_t PhoneTaken = 30405;
inline constexpr int32_t WechatTaken = 30406;

// Smash egg.
inline constexpr int32_t SmashTypeInvalid = 40101;
inline constexpr int32_t SmashNoDiamonds = 40102;

// Daily tasks.
inline constexpr int32_t TaskTypeInvalid = 40201;
inline constexpr int32_t TaskAmountInvalid = 40202;
inline constexpr int32_t TaskClaimedToday = 40203;

// Bubble and flying-egg prizes.
inline constexpr int32_t BubbleAmountInvalid = 40301;
inline constexpr int32_t BubbleTypeInvalid = 40302;
inline constexpr int32_t BubbleDailyLimit = 40303;
inline constexpr int32_t FlyAmountInvalid = 40401;
inline constexpr int32_t FlyTypeInvalid = 40402;
inline constexpr int32_t FlyDailyLimit = 40403;

// Spending diamonds.
inline constexpr int32_t ConsumeTypeInvalid = 40501;
inline constexpr int32_t ConsumeAmountInvalid = 40502;
inline constexpr int32_t ConsumeNoDiamonds = 40503;

// Cash-out.
inline constexpr int32_t CashRuleInvalid = 50101;
inline constexpr int32_t CashNoCoupons = 50102;
inline constexpr int32_t CashAccountMissing = 50103;
inline constexpr int32_t CashNewUserUsed = 50104;
inline constexpr int32_t CashRefused = 50105;  // with a message for the player
inline constexpr int32_t HistoryPageInvalid = 50201;

// Verification codes.
inline constexpr int32_t VerifyPhoneMalformed = 60101;
inline constexpr int32_t VerifyTooSoon = 60102;

// In the client's table, sent by no operation of the local server: the client treats them as
// any other refusal.
inline constexpr int32_t Unassigned200 = 200;
inline constexpr int32_t Unassigned10203 = 10203;
inline constexpr int32_t Unassigned30102 = 30102;
inline constexpr int32_t Unassigned30103 = 30103;
inline constexpr int32_t Unassigned50202 = 50202;
inline constexpr int32_t Unassigned70101 = 70101;
inline constexpr int32_t Unassigned70201 = 70201;
inline constexpr int32_t Unassigned70202 = 70202;
inline constexpr int32_t Unassigned80101 = 80101;

}  // namespace protocol::code
