#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/services/common/Result.h"
#include "engine/services/crypto/Crypto.h"

namespace engine {

/// The protected key store: one random 256-bit key in a file of its own (mode 0600), used to seal
/// texts at rest with AES-256-GCM. Any thread: one mutex around the key.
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
    /// Reads the key, or makes it, now: a worker may do it ahead of the first Seal or Open, which
    /// then find it (or wait for it). It logs nothing: what it would say (a key made, a file
    /// moved aside) is said by the next Seal or Open, on their thread; what goes wrong is tried
    /// and reported again by those.
    void Prepare() { (void)Key(); }
    /// Whether the text has the sealed form (it may still fail to open).
    static bool IsSealed(std::string_view text) { return text.starts_with(kPrefix); }

    const std::filesystem::path& file() const { return file_; }

  private:
    Result<Bytes> Key();
    Result<Bytes> LoadOrCreate();
    /// A line for the log, held until SayNotes (mutex_ held).
    void Note(LogType type, std::string line);
    void SayNotes();

    std::filesystem::path file_;
    std::mutex mutex_;
    std::optional<Bytes> key_;
    std::vector<std::pair<LogType, std::string>> notes_;
};

}  // namespace engine
