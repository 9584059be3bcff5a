/*
 * Puts cash request bodies into the sealed and signed form they travel in, and opens sealed bodies
 * again. CashKeys are read from the settings and checked, a BodyCipher is made from them, and
 * SealRequest encrypts the JSON first, then signs the resulting Base64 text. Open only decrypts;
 * comparing a signature is left to its caller.
 */
#include "server/cash/Wire.h"

#include <algorithm>
#include <cctype>

namespace server::cash {

engine::Result<CashKeys> CashKeys::FromSettings(const engine::Settings& settings) {
    CashKeys keys{settings.GetString("cash.key"), settings.GetString("cash.iv"),
                  settings.GetString("cash.salt")};
    if (keys.key.size() != 16) return engine::Error{"cash.key must be 16 characters"};
    if (keys.iv.size() != 16) return engine::Error{"cash.iv must be 16 characters"};
    if (keys.salt.empty()) return engine::Error{"cash.salt must not be empty"};
    return keys;
}

// The cipher object aes_ is set only here, and Seal and Open use it without a null check, so a
// BodyCipher must come from Create.
engine::Result<std::shared_ptr<BodyCipher>> BodyCipher::Create(const CashKeys& keys) {
    auto aes = engine::crypto::AesCbc::Create(engine::ToBytes(keys.key), engine::ToBytes(keys.iv));
    if (!aes) return engine::Error{"body cipher: " + aes.error()};
    auto cipher = std::make_shared<BodyCipher>();
    cipher->aes_ = std::move(*aes);
    return cipher;
}

std::string BodyCipher::Seal(std::string_view plain) const {
    std::lock_guard lock(mutex_);
    return engine::crypto::Base64Encode(aes_->Encrypt(engine::ToBytes(plain)));
}

engine::Result<std::string> BodyCipher::Open(std::string_view base64) const {
    auto bytes = engine::crypto::Base64Decode(base64);
    if (!bytes) return engine::Error{"data is not Base64"};
    std::lock_guard lock(mutex_);
    auto plain = aes_->Decrypt(*bytes);
    if (!plain) return engine::Error{"data does not decrypt"};
    return engine::ToText(*plain);
}

// The parts are joined without separators: data "QUI=", salt "s", user 7 and timestamp "100" hash
// the text "QUI=s7100".
std::string Signature(std::string_view data, std::string_view salt, std::int64_t userId,
                      std::string_view timestamp) {
    std::string text;
    text.reserve(data.size() + salt.size() + 32);
    text.append(data).append(salt).append(std::to_string(userId)).append(timestamp);
    std::string hex = engine::crypto::Md5Hex(text);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return hex;
}

SealedRequest SealRequest(const BodyCipher& cipher, std::string_view salt, std::string_view json,
                          std::int64_t userId, std::int64_t timestamp) {
    SealedRequest r;
    r.data = cipher.Seal(json);
    // The timestamp becomes text once, so the characters signed are exactly the ones sent.
    r.timestamp = std::to_string(timestamp);
    r.signature = Signature(r.data, salt, userId, r.timestamp);
    return r;
}

}  // namespace server::cash
