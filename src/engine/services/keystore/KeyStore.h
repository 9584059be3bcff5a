#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/common/Result.h"
#include "engine/services/crypto/Crypto.h"

namespace engine {

/// The protected key store: one random 256-bit key in a file of its own (mode 0600), used to seal
/// texts at rest with AES-256-GCM.
///
/// What holds:
/// - The key is made on first use; the file is written whole or not at all (temporary file,
///   fsync, rename) and never follows a symbolic link.
/// - Every open checks the file's mode: anything looser than 0600 is tightened and logged.
/// - A key file that is not exactly 32 bytes is moved aside (kept, renamed with a time stamp) and
///   a new key is made; texts sealed with the old key then fail to open, cleanly.
/// - Sealed texts read "egk1:" followed by Base64 of nonce, cipher text and tag. Opening a
///   tampered, truncated or foreign text fails with an error; nothing partial comes out.
class KeyStore {
  public:
    static constexpr std::string_view kPrefix = "egk1:";

    explicit KeyStore(std::filesystem::path file);

    Result<std::string> Seal(std::string_view plain);
    Result<std::string> Open(std::string_view sealed);
    /// Whether the text has the sealed form (it may still fail to open).
    static bool IsSealed(std::string_view text) { return text.starts_with(kPrefix); }

    const std::filesystem::path& file() const { return file_; }

  private:
    Result<Bytes> Key();
    Result<Bytes> LoadOrCreate();

    std::filesystem::path file_;
    std::mutex mutex_;
    std::optional<Bytes> key_;
};

}  // namespace engine
