#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/common/Result.h"

namespace engine {

using Bytes = std::vector<std::uint8_t>;

/// The bytes of a text (no conversion: texts are UTF-8 throughout) and back.
inline Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline std::string ToText(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

namespace crypto {

/// AES in CBC mode with PKCS#7 padding, its key (16, 24 or 32 bytes: AES-128/192/256) and
/// initialisation vector (16 bytes) fixed when it is made. Made once and reused: the key schedule
/// is built once. Not for use from two threads at once.
class AesCbc {
  public:
    /// Fails on a key or IV of the wrong length.
    static Result<std::shared_ptr<AesCbc>> Create(std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> iv);
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    Bytes Encrypt(std::span<const std::uint8_t> plain) const;
    /// Fails on input that is not a whole number of blocks or whose padding is wrong.
    Result<Bytes> Decrypt(std::span<const std::uint8_t> cipher) const;

  private:
    AesCbc() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// AES in ECB mode with PKCS#7 padding over the whole input; the key length (16, 24 or 32 bytes)
/// picks AES-128/192/256. Fails on a key of another length, and (decrypting) on a broken input.
Result<Bytes> AesEcbEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plain);
Result<Bytes> AesEcbDecrypt(std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> cipher);

/// AES-256-GCM with a fresh random 12-byte nonce: returns nonce ‖ cipher text ‖ 16-byte tag.
Result<Bytes> SealGcm(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> plain);
/// Opens what SealGcm made; fails (without partial output) when the key, nonce, text or tag
/// does not match.
Result<Bytes> OpenGcm(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> sealed);

/// MD5 of the bytes as 32 uppercase hexadecimal digits.
std::string Md5Hex(std::span<const std::uint8_t> data);
inline std::string Md5Hex(std::string_view text) {
    return Md5Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

/// Standard Base64 with padding.
std::string Base64Encode(std::span<const std::uint8_t> data);
inline std::string Base64Encode(std::string_view text) {
    return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
/// Reads standard Base64; white space is skipped. Fails on any other character outside the
/// alphabet, on a wrong length and on misplaced padding.
Result<Bytes> Base64Decode(std::string_view text);

/// Cryptographically random bytes (never the game's seeded random source: keys and identities
/// must differ between installs).
Bytes RandomBytes(std::size_t count);

/// A random (version 4) GUID as 8-4-4-4-12 lowercase hexadecimal digits.
std::string NewGuid();
/// The version 4 GUID text made of 16 random bytes (for callers that draw them in batches).
std::string GuidFromRandom(std::span<const std::uint8_t, 16> random);

/// Lowercase or uppercase hexadecimal digits of the bytes.
std::string HexEncode(std::span<const std::uint8_t> data, bool upper = false);

/// Whether a presented secret (a password, a signature, a token) equals the expected one, in time
/// that depends only on the length, so a caller cannot find a secret by timing its refusals.
bool SameSecret(std::string_view presented, std::string_view expected);

}  // namespace crypto
}  // namespace engine
