#pragma once

#include <cstdint>

#include "protocol/ResultCodes.h"

namespace cash {

/// The cash server's result codes, named `C_` and the number (`C_1` is -1, the client's own
/// transport failure); protocol/ResultCodes.h names each by its meaning. Any code but C_0 is a
/// failure; the ones with a reaction of their own are named in a comment where they are handled.
struct CashServerErrorCode {
    static constexpr int32_t C_1 = protocol::code::TransportFailure;
    static constexpr int32_t C_0 = protocol::code::Ok;
    static constexpr int32_t C_200 = protocol::code::Unassigned200;
    static constexpr int32_t C_500 = protocol::code::ServerError;
    static constexpr int32_t C_10101 = protocol::code::FormIncomplete;
    static constexpr int32_t C_10102 = protocol::code::BodyUnreadable;
    static constexpr int32_t C_10103 = protocol::code::BadSignature;
    static constexpr int32_t C_10104 = protocol::code::StaleTimestamp;
    static constexpr int32_t C_10201 = protocol::code::NoToken;
    static constexpr int32_t C_10202 = protocol::code::UnknownToken;
    static constexpr int32_t C_10203 = protocol::code::Unassigned10203;
    static constexpr int32_t C_10204 = protocol::code::BadMember;
    static constexpr int32_t C_20101 = protocol::code::NoSuchPath;
    static constexpr int32_t C_30101 = protocol::code::LoginNoDevice;
    static constexpr int32_t C_30102 = protocol::code::Unassigned30102;
    static constexpr int32_t C_30103 = protocol::code::Unassigned30103;
    static constexpr int32_t C_30201 = protocol::code::DeviceBlocked;
    static constexpr int32_t C_30301 = protocol::code::ProgressUnreadable;
    static constexpr int32_t C_30401 = protocol::code::PhoneMalformed;
    static constexpr int32_t C_30402 = protocol::code::VerifyCodeWrong;
    static constexpr int32_t C_30403 = protocol::code::VerifyCodeExpired;
    static constexpr int32_t C_30405 = protocol::code::PhoneTaken;
    static constexpr int32_t C_30406 = protocol::code::WechatTaken;
    static constexpr int32_t C_40101 = protocol::code::SmashTypeInvalid;
    static constexpr int32_t C_40102 = protocol::code::SmashNoDiamonds;
    static constexpr int32_t C_40201 = protocol::code::TaskTypeInvalid;
    static constexpr int32_t C_40202 = protocol::code::TaskAmountInvalid;
    static constexpr int32_t C_40203 = protocol::code::TaskClaimedToday;
    static constexpr int32_t C_40301 = protocol::code::BubbleAmountInvalid;
    static constexpr int32_t C_40302 = protocol::code::BubbleTypeInvalid;
    static constexpr int32_t C_40303 = protocol::code::BubbleDailyLimit;
    static constexpr int32_t C_40401 = protocol::code::FlyAmountInvalid;
    static constexpr int32_t C_40402 = protocol::code::FlyTypeInvalid;
    static constexpr int32_t C_40403 = protocol::code::FlyDailyLimit;
    static constexpr int32_t C_40501 = protocol::code::ConsumeTypeInvalid;
    static constexpr int32_t C_40502 = protocol::code::ConsumeAmountInvalid;
    static constexpr int32_t C_40503 = protocol::code::ConsumeNoDiamonds;
    static constexpr int32_t C_50101 = protocol::code::CashRuleInvalid;
    static constexpr int32_t C_50102 = protocol::code::CashNoCoupons;
    static constexpr int32_t C_50103 = protocol::code::CashAccountMissing;
    static constexpr int32_t C_50104 = protocol::code::CashNewUserUsed;
    static constexpr int32_t C_50105 = protocol::code::CashRefused;
    static constexpr int32_t C_50201 = protocol::code::HistoryPageInvalid;
    static constexpr int32_t C_50202 = protocol::code::Unassigned50202;
    static constexpr int32_t C_60101 = protocol::code::VerifyPhoneMalformed;
    static constexpr int32_t C_60102 = protocol::code::VerifyTooSoon;
    static constexpr int32_t C_70101 = protocol::code::Unassigned70101;
    static constexpr int32_t C_70201 = protocol::code::Unassigned70201;
    static constexpr int32_t C_70202 = protocol::code::Unassigned70202;
    static constexpr int32_t C_80101 = protocol::code::Unassigned80101;
};

}  // namespace cash
