#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/common/Result.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/settings/Settings.h"

namespace server::cash {

/// The shared secrets of the cash protocol: the body cipher's key and IV (16 ASCII characters
/// each: AES-128) and the signing salt. Settings "cash.key", "cash.iv", "cash.salt".
struct CashKeys {
    std::string key;
    std::string iv;
    std::string salt;

    static engine::Result<CashKeys> FromSettings(const engine::Settings& settings);
};

/// The body cipher: AES-128-CBC with the fixed IV, PKCS#7, written in Base64. Safe from any
/// thread.
class BodyCipher {
  public:
    static engine::Result<std::shared_ptr<BodyCipher>> Create(const CashKeys& keys);

    std::string Seal(std::string_view plain) const;
    /// The plain text, or why the Base64 or the cipher text is broken.
    engine::Result<std::string> Open(std::string_view base64) const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<engine::crypto::AesCbc> aes_;
};

/// The request signature: lowercase MD5 hex of data ‖ salt ‖ user id ‖ timestamp.
std::string Signature(std::string_view data, std::string_view salt, std::int64_t userId,
                      std::string_view timestamp);

/// The user id among first..last whose request signature `sent` is (hexadecimal, either case),
/// if any. The digest of data ‖ salt is taken once and continued for each id, so a few thousand
/// ids cost about a millisecond.
std::optional<std::int64_t> FindSigner(std::string_view data, std::string_view salt,
                                       std::string_view timestamp, std::string_view sent,
                                       std::int64_t first, std::int64_t last);

/// The three form fields of one request, as the game sends them.
struct SealedRequest {
    std::string data;
    std::string signature;
    std::string timestamp;
};

/// Builds the form of a request (for tests, tools and benchmarks that play the game's part).
SealedRequest SealRequest(const BodyCipher& cipher, std::string_view salt, std::string_view json,
                          std::int64_t userId, std::int64_t timestamp);

}  // namespace server::cash
