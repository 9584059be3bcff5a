/*
 * Names the integers that arrive as `code` in the cash server's answers, so callers compare
 * against constants instead of bare numbers. The struct holds no data and does no checking:
 * ReadEnvelope accepts each integer that fits 32 bits, so a code without a constant here can still
 * reach a caller.
 */
#pragma once

#include <cstdint>

/// The cash server's result codes, named `C_` and the number (`C_1` is -1, the client's own
/// transport failure). Any code but C_0 is a failure; the ones with a reaction of their own are
/// named in a comment where they are handled.
struct CashServerErrorCode {
    static constexpr int32_t C_1 = -1;
    // Also the initial value of ResponseData::code, so a record that was never filled in reads as
    // a success.
    static constexpr int32_t C_0 = 0;
    // Not a success, although HTTP uses 200 for one: Login, for example, stores a balance for C_0
    // alone.
    static constexpr int32_t C_200 = 200;
    static constexpr int32_t C_500 = 500;
    static constexpr int32_t C_10101 = 10101;
    static constexpr int32_t C_10102 = 10102;
    static constexpr int32_t C_10103 = 10103;
    static constexpr int32_t C_10104 = 10104;
    static constexpr int32_t C_10201 = 10201;
    static constexpr int32_t C_10202 = 10202;
    static constexpr int32_t C_10203 = 10203;
    static constexpr int32_t C_10204 = 10204;
    static constexpr int32_t C_20101 = 20101;
    static constexpr int32_t C_30101 = 30101;
    static constexpr int32_t C_30102 = 30102;
    static constexpr int32_t C_30103 = 30103;
    static constexpr int32_t C_30201 = 30201;
    static constexpr int32_t C_30301 = 30301;
    static constexpr int32_t C_30401 = 30401;
    static constexpr int32_t C_30402 = 30402;
    static constexpr int32_t C_30403 = 30403;
    // The numbers have gaps: 30404 has no constant between 30403 and this one, so code must not
    // count through a range of them.
    static constexpr int32_t C_30405 = 30405;
    static constexpr int32_t C_30406 = 30406;
    static constexpr int32_t C_40101 = 40101;
    static constexpr int32_t C_40102 = 40102;
    static constexpr int32_t C_40201 = 40201;
    static constexpr int32_t C_40202 = 40202;
    static constexpr int32_t C_40203 = 40203;
    static constexpr int32_t C_40301 = 40301;
    static constexpr int32_t C_40302 = 40302;
    static constexpr int32_t C_40303 = 40303;
    static constexpr int32_t C_40401 = 40401;
    static constexpr int32_t C_40402 = 40402;
    static constexpr int32_t C_40403 = 40403;
    static constexpr int32_t C_40501 = 40501;
    static constexpr int32_t C_40502 = 40502;
    static constexpr int32_t C_40503 = 40503;
    static constexpr int32_t C_50101 = 50101;
    static constexpr int32_t C_50102 = 50102;
    static constexpr int32_t C_50103 = 50103;
    static constexpr int32_t C_50104 = 50104;
    static constexpr int32_t C_50105 = 50105;
    static constexpr int32_t C_50201 = 50201;
    static constexpr int32_t C_50202 = 50202;
    static constexpr int32_t C_60101 = 60101;
    static constexpr int32_t C_60102 = 60102;
    static constexpr int32_t C_70101 = 70101;
    static constexpr int32_t C_70201 = 70201;
    static constexpr int32_t C_70202 = 70202;
    static constexpr int32_t C_80101 = 80101;
};
