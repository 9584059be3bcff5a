/*
 * Checks how text turns into bytes and back, and how records turn into a stored form and back.
 * Exact byte sequences are spelled out next to the round trips, because a round trip alone would
 * still pass if both directions shared the same mistake. Undecodable bytes must still give
 * readable text, while data that does not hold the record asked for must give an empty result and
 * a log entry.
 */
#include "session/store/SerializeUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UserInfo.h"
#include "engine/core/App.h"
#include "session/records/Records.h"
#include "support/TestKit.h"

using session::DeviceInfo;
using session::SerializeUtil;
using session::TextEncoding;

using core::UserInfo;

namespace {

std::vector<uint8_t> B(std::initializer_list<int> bytes) {
    std::vector<uint8_t> v;
    for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
    return v;
}

const std::string kMixed = "coin 金币 \xF0\x9F\xA5\x9A";  // ASCII, CJK and an egg outside the BMP

TEST(SerializeUtilTest, TextsRoundTripInEveryEncoding) {
    for (TextEncoding e : {TextEncoding::UTF8, TextEncoding::Unicode})
        EXPECT_EQ(SerializeUtil::ConvertToString(SerializeUtil::ConvertToByte(kMixed, e), e),
                  kMixed);
    EXPECT_EQ(SerializeUtil::ConvertToByte("金"), B({0xE9, 0x87, 0x91}));
    // The expected bytes are UTF-16, low byte first and without a byte order mark. 金 is U+91D1, so
    // D1 91. The egg is U+1F95A and needs a surrogate pair: D83E DD5A, stored as 3E D8 5A DD.
    EXPECT_EQ(SerializeUtil::ConvertToByte("a金\xF0\x9F\xA5\x9A", TextEncoding::Unicode),
              B({'a', 0, 0xD1, 0x91, 0x3E, 0xD8, 0x5A, 0xDD}));
    EXPECT_EQ(SerializeUtil::ConvertToByte(kMixed, TextEncoding::ASCII),
              SerializeUtil::ConvertToByte("coin ?? ?"));
}

TEST(SerializeUtilTest, BytesThatAreNotTextBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::vector<uint8_t> bytes;
        TextEncoding encoding;
        std::string text;
    };
    // In UTF-8, a cut sequence that began well collapses into one replacement (E9 87), but bytes
    // that can never start a valid character are replaced one by one (ED A0 80 gives three).
    const Case cases[] = {
        {B({'a', 0x80, 'b'}), TextEncoding::UTF8, "a" + r + "b"},          // stray continuation
        {B({0xC0, 0xAF}), TextEncoding::UTF8, r + r},                      // overlong '/'
        {B({0xED, 0xA0, 0x80}), TextEncoding::UTF8, r + r + r},            // a surrogate
        {B({0xE9, 0x87, 'x'}), TextEncoding::UTF8, r + "x"},               // cut short
        {B({0xF4, 0x90, 0x80, 0x80}), TextEncoding::UTF8, r + r + r + r},  // past U+10FFFF
        {B({0xE9, 0x87}), TextEncoding::UTF8, r},                          // cut at the end
        {B({0x3E, 0xD8, 'a', 0}), TextEncoding::Unicode, r + "a"},         // lone high surrogate
        {B({0x5A, 0xDD}), TextEncoding::Unicode, r},                       // lone low surrogate
        {B({'a', 0, 'b'}), TextEncoding::Unicode, "a" + r},                // odd last byte
        {B({'a', 0xC3, 0xA9}), TextEncoding::ASCII, "a??"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerializeUtil::ConvertToString(c.bytes, c.encoding), c.text) << c.text;
}

TEST(SerializeUtilTest, ObjectsRoundTripAsDataAndForeignBytesAreRefused) {
    engine::App app;
    testkit::LogCapture log;
    UserInfo user;
    // Too large for a 64-bit integer, so the amount survives only if it is kept as floating point.
    user.coin = 1.5e20;
    user.stationLv[4] = 17;
    user.eggBuyCount[2] = 3;
    auto bytes = SerializeUtil::SerializeToBinary(user);
    auto back = SerializeUtil::DeserializeWithBinary<UserInfo>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->coin, 1.5e20);
    EXPECT_EQ(back->stationLv, user.stationLv);
    EXPECT_EQ(back->eggBuyCount, user.eggBuyCount);

    DeviceInfo device;
    device.name = "测试机";
    std::string text = SerializeUtil::SerializeToString(device);
    EXPECT_EQ(SerializeUtil::ConvertToByte(text), SerializeUtil::SerializeToBinary(device));
    EXPECT_EQ(SerializeUtil::DeserializeWithString<DeviceInfo>(text)->name, "测试机");

    EXPECT_FALSE(SerializeUtil::DeserializeWithBinary<UserInfo>(B({0x00, 0x01, 0xFF, 0xFE})));
    // This is well-formed JSON, but a field of the wrong type refuses the whole object.
    EXPECT_FALSE(SerializeUtil::DeserializeWithString<UserInfo>("{\"coin\":\"lots\"}"));
    EXPECT_FALSE(SerializeUtil::DeserializeWithString<UserInfo>(""));
    // One entry for each of the three refusals above, and none from the successful reads.
    EXPECT_EQ(log.Count("not a stored object"), 3u);
}

}  // namespace
