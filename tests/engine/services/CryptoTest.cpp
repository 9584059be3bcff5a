/*
 * Checks the crypto helpers against the openssl command-line tool where it can, and otherwise
 * against fixed values, round trips and inputs that must be refused. The tool tests pass data
 * through files in a temporary directory and run both directions, so an error that encryption and
 * decryption share can't cancel itself out. They need openssl to be runnable from the shell. Tests
 * share just the constant keys and sample texts, so they can run in any order.
 */
#include "engine/services/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>

#include "support/TestKit.h"

using namespace engine;
using namespace engine::crypto;
using testkit::ReadFile;
using testkit::Shell;
using testkit::TempDir;
using testkit::WriteFile;

namespace {

// The characters themselves are the key bytes: 16 of them make a 128-bit key.
const std::string kKey16 = "0123456789abcdef";
const std::string kIv16 = "fedcba9876543210";
// 32 characters make the 256-bit key that aes-256-ecb needs.
const std::string kKey32 = "0123456789abcdef0123456789ABCDEF";

// The openssl options -K and -iv take hex digits, so "01" has to be passed as 3031.
std::string Hex(const std::string& s) {
    return HexEncode(ToBytes(s));
}

// Texts around the block boundaries, with Chinese and a NUL byte.
const std::vector<std::string> kPlains = {"",
                                          "{}",
                                          "0123456789abcde",
                                          "0123456789abcdef",
                                          "0123456789abcdef0",
                                          std::string("中文 \0 bytes", 14),
                                          std::string(1000, 'x')};

TEST(Crypto, AesCbcAgreesWithTheOpensslToolBothWays) {
    TempDir dir;
    // One object serves every text in both directions. The tool starts from kIv16 on each run, so
    // chaining state left over from an earlier call would show up as a mismatch.
    auto aes = AesCbc::Create(ToBytes(kKey16), ToBytes(kIv16));
    ASSERT_TRUE(aes) << aes.error();
    // Padding always adds 1 to 16 bytes: 15 bytes encrypt to 16, but 16 bytes encrypt to 32 and
    // the empty text to 16.
    for (const auto& plain : kPlains) {
        SCOPED_TRACE(plain.size());
        // Encrypt here, decrypt there.
        WriteFile(dir / "ours.bin", ToText((*aes)->Encrypt(ToBytes(plain))));
        // This has to stop the test on failure, because back.txt from the previous round would
        // otherwise still be there to compare with.
        ASSERT_EQ(0, Shell("openssl enc -d -aes-128-cbc -K " + Hex(kKey16) + " -iv " + Hex(kIv16) +
                           " -in " + (dir / "ours.bin").string() + " -out " +
                           (dir / "back.txt").string()));
        EXPECT_EQ(ReadFile(dir / "back.txt"), plain);
        // Encrypt there, decrypt here.
        WriteFile(dir / "plain.txt", plain);
        ASSERT_EQ(
            0, Shell("openssl enc -aes-128-cbc -K " + Hex(kKey16) + " -iv " + Hex(kIv16) + " -in " +
                     (dir / "plain.txt").string() + " -out " + (dir / "theirs.bin").string()));
        auto back = (*aes)->Decrypt(ToBytes(ReadFile(dir / "theirs.bin")));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(ToText(*back), plain);
    }
}

TEST(Crypto, AesEcb256AgreesWithTheOpensslToolBothWays) {
    TempDir dir;
    for (const auto& plain : kPlains) {
        SCOPED_TRACE(plain.size());
        // ECB has no IV and the key goes in with each call, so there is no object to create first.
        auto ours = AesEcbEncrypt(ToBytes(kKey32), ToBytes(plain));
        ASSERT_TRUE(ours);
        WriteFile(dir / "ours.bin", ToText(*ours));
        ASSERT_EQ(0, Shell("openssl enc -d -aes-256-ecb -K " + Hex(kKey32) + " -in " +
                           (dir / "ours.bin").string() + " -out " + (dir / "back.txt").string()));
        EXPECT_EQ(ReadFile(dir / "back.txt"), plain);
        WriteFile(dir / "plain.txt", plain);
        ASSERT_EQ(0,
                  Shell("openssl enc -aes-256-ecb -K " + Hex(kKey32) + " -in " +
                        (dir / "plain.txt").string() + " -out " + (dir / "theirs.bin").string()));
        auto back = AesEcbDecrypt(ToBytes(kKey32), ToBytes(ReadFile(dir / "theirs.bin")));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(ToText(*back), plain);
    }
}

TEST(Crypto, Md5AndBase64AgreeWithTheOpensslTool) {
    TempDir dir;
    std::string plain = "data=abc中文\n\x01\xff";
    WriteFile(dir / "in.bin", plain);
    ASSERT_EQ(0, Shell("openssl dgst -md5 -r " + (dir / "in.bin").string() + " > " +
                       (dir / "md5.txt").string()));
    // With -r the digest comes first on the line, before the file name, so the first 32 characters
    // are the whole MD5 in hex.
    std::string theirs = ReadFile(dir / "md5.txt").substr(0, 32);
    // The tool prints lowercase and Md5Hex uppercase. The cast to unsigned char matters because
    // toupper is undefined for negative values.
    for (auto& c : theirs) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Md5Hex(plain), theirs);

    // -A keeps the output on one line with no newline at the end, so the file can be compared as
    // it is.
    ASSERT_EQ(0, Shell("openssl base64 -A -in " + (dir / "in.bin").string() + " -out " +
                       (dir / "b64.txt").string()));
    EXPECT_EQ(Base64Encode(plain), ReadFile(dir / "b64.txt"));
    // Without -A the output ends in a newline. The 17 input bytes give 24 characters, less than
    // one full line, so that is the one break here.
    ASSERT_EQ(0, Shell("openssl base64 -in " + (dir / "in.bin").string() + " -out " +
                       (dir / "b64wrapped.txt").string()));
    auto decoded = Base64Decode(ReadFile(dir / "b64wrapped.txt"));  // line breaks are skipped
    ASSERT_TRUE(decoded);
    EXPECT_EQ(ToText(*decoded), plain);
}

TEST(Crypto, KnownValues) {
    EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The three remainders of the length modulo 3: one byte left over gives two '=', two bytes
    // give one, none gives no padding.
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
}

TEST(Crypto, BrokenInputsFailInsteadOfReturningGarbage) {
    // In order: a length that is no multiple of four, too much padding, data after padding, a
    // character outside the alphabet, padding at the start, and padding before a data character.
    for (std::string bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9", "Zm=v"}) {
        EXPECT_FALSE(Base64Decode(bad)) << bad;
    }
    auto aes = AesCbc::Create(ToBytes(kKey16), ToBytes(kIv16));
    ASSERT_TRUE(aes);
    EXPECT_FALSE((*aes)->Decrypt(ToBytes("short")));
    // A full block gets past the length check, so the padding has to reject it. Key and IV are
    // fixed, which makes the outcome the same on every run.
    EXPECT_FALSE((*aes)->Decrypt(ToBytes(std::string(16, 'z'))));  // padding does not check out
    EXPECT_FALSE(AesCbc::Create(ToBytes("short"), ToBytes(kIv16)));
    EXPECT_FALSE(AesCbc::Create(ToBytes(kKey16), ToBytes("short")));
    // This key is 15 bytes, one short of the smallest AES key.
    EXPECT_FALSE(AesEcbEncrypt(ToBytes("fifteen bytes!!"), ToBytes("x")));
    EXPECT_FALSE(AesEcbDecrypt(ToBytes(kKey32), ToBytes("not blocks")));
}

TEST(Crypto, GcmSealDetectsTamperingAndForeignKeys) {
    Bytes key = RandomBytes(32);
    auto sealed = SealGcm(key, ToBytes("secret token"));
    ASSERT_TRUE(sealed);
    // Reusing a nonce under one key breaks GCM, so sealing the same text twice must give different
    // bytes.
    auto again = SealGcm(key, ToBytes("secret token"));
    EXPECT_NE(*sealed, *again);  // fresh nonce each time
    auto opened = OpenGcm(key, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(ToText(*opened), "secret token");
    // Each round flips one bit in a fresh copy, so a failure points to a single position.
    for (std::size_t i : {std::size_t{0}, std::size_t{13}, sealed->size() - 1}) {
        Bytes tampered = *sealed;
        tampered[i] ^= 1;
        EXPECT_FALSE(OpenGcm(key, tampered)) << "flipped byte " << i;
    }
    EXPECT_FALSE(OpenGcm(RandomBytes(32), *sealed));
    EXPECT_FALSE(OpenGcm(key, Bytes(sealed->begin(), sealed->begin() + 20)));
}

TEST(Crypto, SameSecretNeedsEveryByteAndTheLength) {
    struct Case {
        std::string_view presented, expected;
        bool same;
    };
    // The explicit length keeps the bytes after the NUL. Without it the string would end at "ab"
    // and the case expecting a difference from "ab" would fail. The cases hold views into this
    // string, so it must outlive the loop.
    const std::string withNul("ab\0c", 4);
    for (const Case& c : std::initializer_list<Case>{{"s3cret", "s3cret", true},
                                                     {"", "", true},
                                                     {"s3cret", "s3creT", false},
                                                     {"S3cret", "s3cret", false},
                                                     {"s3cre", "s3cret", false},
                                                     {"s3crett", "s3cret", false},
                                                     {"", "s3cret", false},
                                                     {withNul, "ab", false},
                                                     {withNul, withNul, true}})
        EXPECT_EQ(crypto::SameSecret(c.presented, c.expected), c.same)
            << "'" << c.presented << "' against '" << c.expected << "'";
}

TEST(Crypto, GuidsAreVersion4InLowercaseGroups) {
    std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto g = NewGuid();
        EXPECT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    // The set drops duplicates, so a size of 100 means that no GUID came up twice.
    EXPECT_EQ(seen.size(), 100u);
    std::array<std::uint8_t, 16> counting{}, ones{};
    for (std::uint8_t i = 0; i < 16; ++i) counting[i] = i, ones[i] = 0xff;
    // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10, whatever was
    // there: 06 turns into 46 and 08 into 88, while ff turns into 4f and bf. The other bytes pass
    // through in order.
    EXPECT_EQ(GuidFromRandom(counting), "00010203-0405-4607-8809-0a0b0c0d0e0f");
    EXPECT_EQ(GuidFromRandom(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

}  // namespace
