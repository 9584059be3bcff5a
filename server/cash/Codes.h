#pragma once

/// The result codes the local server answers with (docs/server.md says when).
namespace server::cash::Code {

inline constexpr int Ok = 0;
inline constexpr int ServerError = 500;

// The request itself.
inline constexpr int FormIncomplete = 10101;  // "data", "signature" or "timestamp" missing
inline constexpr int BodyUnreadable = 10102;  // not Base64, not our cipher, not a JSON object
inline constexpr int BadSignature = 10103;    // signature does not match
inline constexpr int StaleTimestamp = 10104;  // timestamp outside the window
inline constexpr int NoToken = 10201;         // no "Authorization"
inline constexpr int UnknownToken = 10202;    // token not issued, or replaced by a later login
inline constexpr int BadMember = 10204;       // a body member missing or of the wrong kind
inline constexpr int KeyReused = 10205;       // an Idempotency-Key sent again with another body
inline constexpr int NoSuchPath = 20101;

// Login and progress.
inline constexpr int LoginNoDevice = 30101;  // "d_udid" empty
inline constexpr int DeviceBlocked = 30201;  // the device is on the server's blocked list
inline constexpr int ProgressUnreadable = 30301;

// Phone and WeChat binding.
inline constexpr int PhoneMalformed = 30401;
inline constexpr int VerifyCodeWrong = 30402;
inline constexpr int VerifyCodeExpired = 30403;
inline constexpr int PhoneTaken = 30405;
inline constexpr int WechatTaken = 30406;

// Smash egg.
inline constexpr int SmashTypeInvalid = 40101;
inline constexpr int SmashNoDiamonds = 40102;

// Daily tasks.
inline constexpr int TaskTypeInvalid = 40201;
inline constexpr int TaskAmountInvalid = 40202;
inline constexpr int TaskClaimedToday = 40203;

// Bubble and flying-egg prizes.
inline constexpr int BubbleAmountInvalid = 40301;
inline constexpr int BubbleTypeInvalid = 40302;
inline constexpr int BubbleDailyLimit = 40303;
inline constexpr int FlyAmountInvalid = 40401;
inline constexpr int FlyTypeInvalid = 40402;
inline constexpr int FlyDailyLimit = 40403;

// Spending diamonds.
inline constexpr int ConsumeTypeInvalid = 40501;
inline constexpr int ConsumeAmountInvalid = 40502;
inline constexpr int ConsumeNoDiamonds = 40503;

// Cash-out.
inline constexpr int CashRuleInvalid = 50101;
inline constexpr int CashNoCoupons = 50102;
inline constexpr int CashAccountMissing = 50103;
inline constexpr int CashNewUserUsed = 50104;
inline constexpr int CashRefused = 50105;  // with a message for the player
inline constexpr int HistoryPageInvalid = 50201;

// Verification codes.
inline constexpr int VerifyPhoneMalformed = 60101;
inline constexpr int VerifyTooSoon = 60102;

}  // namespace server::cash::Code
