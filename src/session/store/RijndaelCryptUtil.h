#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace session {

/// The symmetric file cipher of resource packages: AES in ECB mode with PKCS#7 padding over the
/// whole input, keyed by the UTF-8 bytes of a key text (16, 24 or 32 bytes). An empty key text
/// means the default key, a setting of 32 ASCII characters. Every operation is absent on failure
/// (a key of another length, input that is not Base64 or not a whole cipher text), with a log
/// line; nothing throws.
class RijndaelCryptUtil {
  public:
    using Bytes = std::vector<uint8_t>;

    /// UTF-8 text -> Base64 of the cipher text.
    static std::optional<std::string> Encrypt(std::string_view text, std::string_view key);
    /// Base64 of a cipher text -> the UTF-8 text.
    static std::optional<std::string> Decrypt(std::string_view text, std::string_view key);
    static std::optional<Bytes> Encrypt(std::span<const uint8_t> data, std::string_view key);
    static std::optional<Bytes> Decrypt(std::span<const uint8_t> data, std::string_view key);
    static std::optional<Bytes> EncryptWithKey(std::span<const uint8_t> data,
                                               std::span<const uint8_t> key);
    static std::optional<Bytes> DecryptWithKey(std::span<const uint8_t> data,
                                               std::span<const uint8_t> key);

    /// The key text used for an empty key (from the settings).
    static void SetDefaultKey(std::string key);
    static const std::string& defaultKey();
};

}  // namespace session
