/*
 * Compares the AES helper with known cipher texts, then checks round trips, the default key and
 * the failure results. An empty key selects the default one, so the fixture loads the settings
 * file and applies the session settings before each test.
 */
#include "session/store/RijndaelCryptUtil.h"

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/services/settings/Settings.h"
#include "session/SessionSettings.h"

using session::ApplySessionSettings;
using session::RijndaelCryptUtil;

namespace {

class RijndaelCryptUtilTest : public ::testing::Test {
  protected:
    engine::App app;
    void SetUp() override {
        // Loaded first, because ApplySessionSettings works from the current settings.
        ASSERT_TRUE(engine::Settings::Current().Load(EGGIDLE_SOURCE_DIR "/assets/settings.json"));
        ApplySessionSettings();
    }
};

TEST_F(RijndaelCryptUtilTest, KnownCipherTextsOfEveryKeyLength) {
    // Made with: openssl enc -aes-128-ecb / -aes-256-ecb -K <key bytes in hex>
    EXPECT_EQ(RijndaelCryptUtil::Encrypt("hello", "0123456789abcdef"), "Z0x+8454yr2c7JwSWCOmOQ==");
    EXPECT_EQ(RijndaelCryptUtil::Decrypt("Z0x+8454yr2c7JwSWCOmOQ==", "0123456789abcdef"), "hello");
    // Depends on the default key in the settings file: changing that key breaks this expectation.
    EXPECT_EQ(RijndaelCryptUtil::Decrypt("1hH9nIFJEfVOYEqPgeH2gQ==", ""), "金币");
}

TEST_F(RijndaelCryptUtilTest, RoundTripsAndTheEmptyKeyIsTheDefaultKey) {
    const std::string key = RijndaelCryptUtil::defaultKey();
    ASSERT_EQ(key.size(), 32u);
    // Covers no text, less than a block, exactly one 16-byte block and multi-byte characters.
    for (std::string text : {std::string(), std::string("a"), std::string(16, 'x'),
                             std::string("红包 coupons, 10000 = 1 元")}) {
        // Keys of 16 and 24 bytes, then the default of 32.
        for (const char* k : {"0123456789abcdef", "0123456789abcdef01234567", ""}) {
            auto cipher = RijndaelCryptUtil::Encrypt(text, k);
            ASSERT_TRUE(cipher) << k;
            EXPECT_EQ(RijndaelCryptUtil::Decrypt(*cipher, k), text) << k;
        }
        // Can be compared directly because ECB uses no random start value: equal text and key give
        // equal output.
        EXPECT_EQ(RijndaelCryptUtil::Encrypt(text, ""), RijndaelCryptUtil::Encrypt(text, key));
    }
    std::vector<uint8_t> bytes = {0, 1, 2, 255, 254};
    auto sealed = RijndaelCryptUtil::Encrypt(bytes, "");
    ASSERT_TRUE(sealed);
    // Five bytes are padded to one block of 16.
    EXPECT_EQ(sealed->size(), 16u);
    EXPECT_EQ(RijndaelCryptUtil::DecryptWithKey(
                  *sealed, std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size())),
              bytes);
}

TEST_F(RijndaelCryptUtilTest, BadKeysAndBadInputFailWithoutThrowing) {
    EXPECT_FALSE(RijndaelCryptUtil::Encrypt("hello", "short"));
    // A key of valid length, but not the one this text was made with.
    EXPECT_FALSE(RijndaelCryptUtil::Decrypt("Z0x+8454yr2c7JwSWCOmOQ==", "0123456789abcdeX"));
    EXPECT_FALSE(RijndaelCryptUtil::Decrypt("not base64!", ""));
    // Decodes to 3 bytes.
    EXPECT_FALSE(RijndaelCryptUtil::Decrypt("AAAA", ""));  // not a whole block
    // Comes last, since the calls above with an empty key need the default.
    RijndaelCryptUtil::SetDefaultKey("");
    EXPECT_FALSE(RijndaelCryptUtil::Encrypt("hello", ""));  // no default key configured
}

}  // namespace
