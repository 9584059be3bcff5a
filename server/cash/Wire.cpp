#include "server/cash/Wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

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

std::optional<std::int64_t> FindSigner(std::string_view data, std::string_view salt,
                                       std::string_view timestamp, std::string_view sent,
                                       std::int64_t first, std::int64_t last) {
    if (sent.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> want{};
    for (std::size_t i = 0; i < want.size(); ++i) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int hi = nibble(sent[2 * i]), lo = nibble(sent[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        want[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    Ctx prefix(EVP_MD_CTX_new(), &EVP_MD_CTX_free), each(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!prefix || !each || !EVP_DigestInit_ex(prefix.get(), EVP_md5(), nullptr) ||
        !EVP_DigestUpdate(prefix.get(), data.data(), data.size()) ||
        !EVP_DigestUpdate(prefix.get(), salt.data(), salt.size()))
        return std::nullopt;
    for (std::int64_t id = first; id <= last; ++id) {
        const std::string tail = std::to_string(id).append(timestamp);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!EVP_MD_CTX_copy_ex(each.get(), prefix.get()) ||
            !EVP_DigestUpdate(each.get(), tail.data(), tail.size()) ||
            !EVP_DigestFinal_ex(each.get(), md, &len))
            return std::nullopt;
        if (len == want.size() && CRYPTO_memcmp(md, want.data(), want.size()) == 0) return id;
    }
    return std::nullopt;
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
