/*
 * Encrypts and decrypts byte buffers and texts with the engine's AES-ECB functions. The text
 * overloads add only the Base64 step and hand over to the byte overloads, which turn the key text
 * into bytes and call the WithKey pair, where the cipher runs and its failures are logged. The one
 * shared state is the default key, which has to be set before a call relies on it by passing an
 * empty key.
 */
#include "session/store/RijndaelCryptUtil.h"

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/services/crypto/Crypto.h"

namespace session {

namespace {
struct CipherState {
    std::string defaultKey;
};
CipherState& State() {
    return engine::App::Current().State<CipherState>();
}

// The span views the caller's text or the stored default key without copying it, so it must be
// used before either is changed or destroyed.
std::span<const uint8_t> KeyBytes(std::string_view key) {
    if (key.empty()) key = State().defaultKey;
    return {reinterpret_cast<const uint8_t*>(key.data()), key.size()};
}

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
}  // namespace

void RijndaelCryptUtil::SetDefaultKey(std::string key) {
    State().defaultKey = std::move(key);
}
const std::string& RijndaelCryptUtil::defaultKey() {
    return State().defaultKey;
}

// Takes the key bytes as given: an empty span is not replaced by the default key here.
std::optional<RijndaelCryptUtil::Bytes> RijndaelCryptUtil::EncryptWithKey(
    std::span<const uint8_t> data, std::span<const uint8_t> key) {
    auto out = engine::crypto::AesEcbEncrypt(key, data);
    if (!out) {
        BaseFramework::Log::E("RijndaelCryptUtil", "encrypt failed: " + out.error());
        return std::nullopt;
    }
    return std::move(*out);
}

std::optional<RijndaelCryptUtil::Bytes> RijndaelCryptUtil::DecryptWithKey(
    std::span<const uint8_t> data, std::span<const uint8_t> key) {
    auto out = engine::crypto::AesEcbDecrypt(key, data);
    if (!out) {
        BaseFramework::Log::E("RijndaelCryptUtil", "decrypt failed: " + out.error());
        return std::nullopt;
    }
    return std::move(*out);
}

std::optional<RijndaelCryptUtil::Bytes> RijndaelCryptUtil::Encrypt(std::span<const uint8_t> data,
                                                                   std::string_view key) {
    return EncryptWithKey(data, KeyBytes(key));
}

std::optional<RijndaelCryptUtil::Bytes> RijndaelCryptUtil::Decrypt(std::span<const uint8_t> data,
                                                                   std::string_view key) {
    return DecryptWithKey(data, KeyBytes(key));
}

std::optional<std::string> RijndaelCryptUtil::Encrypt(std::string_view text, std::string_view key) {
    auto cipher = Encrypt(AsBytes(text), key);
    if (!cipher) return std::nullopt;
    // A 5-byte text is padded to one 16-byte block, which gives 24 Base64 characters.
    return engine::crypto::Base64Encode(*cipher);
}

std::optional<std::string> RijndaelCryptUtil::Decrypt(std::string_view text, std::string_view key) {
    auto cipher = engine::crypto::Base64Decode(text);
    if (!cipher) {
        // Logged here because such a text never reaches DecryptWithKey, which logs its own
        // failures.
        BaseFramework::Log::E("RijndaelCryptUtil", "decrypt failed: " + cipher.error());
        return std::nullopt;
    }
    auto plain = Decrypt(std::span<const uint8_t>(*cipher), key);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

}  // namespace session
