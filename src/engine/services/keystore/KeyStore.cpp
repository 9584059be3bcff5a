/*
 * Seals short texts with a 32-byte key kept in a file, and opens them again. Seal and Open both
 * get the key from Key(), which loads or creates the file on first use and then serves the copy in
 * memory. One mutex guards that copy and the queued log lines. Lines noted while the lock is held
 * are logged by SayNotes() after it is released, so each caller of Key() calls SayNotes() next.
 */
#include "engine/services/keystore/KeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/services/common/ServiceLog.h"

namespace engine {

namespace {

std::string Errno() {
    return std::strerror(errno);
}

// write() may take only part of the data, so the loop goes on from `done`; a call interrupted by a
// signal is repeated. Empty data succeeds without a write.
Status WriteAll(int fd, const Bytes& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{Errno()};
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

KeyStore::KeyStore(std::filesystem::path file) : file_(std::move(file)) {}

Result<Bytes> KeyStore::Key() {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return Error{"the key store has no file (no data directory was set)"};
    if (key_) {
        // The mode is checked at every use, not just the first: a backup tool or a careless
        // chmod must not leave the key readable for the rest of the run.
        struct stat st {};
        // lstat looks at the path itself, so a symbolic link put there is not a regular file and
        // its target's mode stays untouched. Mode 0644 & 077 gives 044, which triggers the repair;
        // 0600 gives 0.
        if (::lstat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077)) {
            Note(LogType::Warning,
                 "[KeyStore] " + file_.string() + " was readable by others; mode set back to 0600");
            ::chmod(file_.c_str(), 0600);
        }
        return *key_;
    }
    auto k = LoadOrCreate();
    // Only success is cached, so after a failure the next call tries the file again.
    if (k) key_ = *k;
    return k;
}

Result<Bytes> KeyStore::LoadOrCreate() {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // With O_NOFOLLOW a symbolic link fails with an error other than ENOENT, and so ends in the
    // error return below instead of a new key.
    int fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Error{"key file " + file_.string() + " is not a regular file"};
        }
        if (st.st_mode & 077) {
            Note(LogType::Warning,
                 "[KeyStore] " + file_.string() + " was readable by others; mode set back to 0600");
            if (::fchmod(fd, 0600) != 0) {
                ::close(fd);
                return Error{"cannot tighten the mode of " + file_.string() + ": " + Errno()};
            }
        }
        // One byte more than a key, so an overlong file shows itself: 40 stored bytes read as 33,
        // not 32.
        Bytes key(33);
        ssize_t n = ::read(fd, key.data(), key.size());
        ::close(fd);
        if (n == 32) {
            key.resize(32);
            return key;
        }
        auto aside = file_;
        aside +=
            ".broken-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
        std::filesystem::rename(file_, aside, ec);
        Note(LogType::Error, "[KeyStore] key file " + file_.string() +
                                 " has a wrong length; moved to " + aside.string() +
                                 " and made a new key (texts sealed before cannot be opened)");
    } else if (errno != ENOENT) {
        // Only a missing file leads on to a new key. Replacing one that merely cannot be opened
        // would lose every text sealed with it.
        return Error{"cannot open key file " + file_.string() + ": " + Errno()};
    }

    Bytes key = crypto::RandomBytes(32);
    // The key is written and synced under a temporary name, then renamed, so the real name never
    // shows a half-written key.
    auto tmp = file_;
    tmp += ".tmp";
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Error{"cannot create key file " + tmp.string() + ": " + Errno()};
    ::fchmod(fd, 0600);  // whatever the umask said
    auto w = WriteAll(fd, key);
    if (w.ok() && ::fsync(fd) != 0) w = Error{Errno()};
    ::close(fd);
    if (!w.ok() || ::rename(tmp.c_str(), file_.c_str()) != 0) {
        // The reason is taken before unlink, which may overwrite errno.
        std::string why = w.ok() ? Errno() : w.error();
        ::unlink(tmp.c_str());
        return Error{"cannot write key file " + file_.string() + ": " + why};
    }
    if (file_.has_parent_path()) {
        // Syncing the directory makes the rename itself last through a crash; failure here is not
        // reported.
        int dir = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    Note(LogType::Log, "[KeyStore] made a new key in " + file_.string());
    return key;
}

// Takes no lock: it runs inside Key(), which already holds the mutex.
void KeyStore::Note(LogType type, std::string line) {
    notes_.emplace_back(type, std::move(line));
}

void KeyStore::SayNotes() {
    std::vector<std::pair<LogType, std::string>> notes;
    {
        std::lock_guard lock(mutex_);
        notes.swap(notes_);
    }
    for (auto& [type, line] : notes) ServiceLog(type, line);
}

Result<std::string> KeyStore::Seal(std::string_view plain) {
    auto key = Key();
    SayNotes();
    if (!key) return Error{key.error()};
    auto sealed = crypto::SealGcm(*key, ToBytes(plain));
    if (!sealed) return Error{sealed.error()};
    return std::string(kPrefix) + crypto::Base64Encode(*sealed);
}

// The text is checked and decoded before Key() is called, so a malformed one never causes a key
// file to be made.
Result<std::string> KeyStore::Open(std::string_view sealed) {
    if (!IsSealed(sealed)) return Error{"not a sealed text"};
    auto raw = crypto::Base64Decode(sealed.substr(kPrefix.size()));
    if (!raw) return Error{"sealed text is damaged: " + raw.error()};
    auto key = Key();
    SayNotes();
    if (!key) return Error{key.error()};
    auto plain = crypto::OpenGcm(*key, *raw);
    if (!plain) return Error{plain.error()};
    return ToText(*plain);
}

}  // namespace engine
