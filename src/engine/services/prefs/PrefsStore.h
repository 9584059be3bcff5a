#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace engine {

/// The local preferences store: texts, 32-bit integers and 32-bit floats by key.
///
/// Backed by an SQLite file with the table `prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL,
/// value)`, kind being "string", "int" or "float", so a save can be read with the sqlite3 tool.
///
/// What holds:
/// - Writes change memory at once; reads always see the latest write.
/// - Flush() hands everything changed since the last flush to a writer thread, which commits it
///   in one transaction; the file therefore only ever holds a flushed state, never part of one.
///   Flush costs the caller a copy of the changed values, never a disk write.
/// - WaitForWrites() (and the destructor) returns once every flush made before it is durable, so
///   "flush, then quit" loses nothing.
/// - Only a file that is not a database (or fails its integrity check) is moved aside (renamed
///   with a time stamp, never deleted), logged, and the store starts empty. A file that is there
///   but cannot be read now (locked or busy past the wait, no permission, an I/O error) is left
///   exactly as it is: the store is `Refused`, lives in memory and never writes.
/// - A file the store creates is mode 0600.
/// - Rows that cannot be read (a BLOB, a kind that does not match its value, an integer beyond
///   32 bits) are logged and left in place; the commit that first writes their key copies the
///   old row into the table `prefs_aside` first, so nothing stored is ever lost unseen.
/// - A failed commit (disk full, read-only file, unwritable directory) is logged, its changes
///   are kept for the next flush, and writeError() says why until a commit succeeds. A store
///   whose file could not be created tries again at every flush.
/// - A value read with the wrong kind gives the default, as a missing key does.
///
/// Thread-safe; the game uses it from the main thread.
class PrefsStore {
  public:
    using Value = std::variant<std::string, std::int32_t, float>;

    enum class State {
        Memory,       ///< no file (an empty path)
        Ready,        ///< the file was read or made
        Unavailable,  ///< the file could not be made; retried at every flush
        Refused,      ///< the file is there but could not be read; never touched
        Missing,      ///< a read-only store whose file does not exist
    };

    struct Options {
        /// Never create, write or move anything (for looking at a save beside a running game).
        bool readOnly = false;
        /// How long a locked or busy file is waited for, at open and at each commit.
        int busyWaitMs = 5000;
    };

    /// Opens (or creates) the store at `file`; an empty path makes a store that lives in memory
    /// only.
    explicit PrefsStore(std::filesystem::path file) : PrefsStore(std::move(file), Options{}) {}
    PrefsStore(std::filesystem::path file, Options options);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    void SetString(const std::string& key, std::string value);
    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);

    std::optional<std::string> GetString(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback) const;
    std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0) const;
    std::optional<Value> Get(const std::string& key) const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    std::vector<std::string> Keys() const;

    /// Schedules a durable write of everything changed since the last flush.
    void Flush();
    /// Blocks until every earlier flush is on disk (or has failed and been logged).
    void WaitForWrites();

    const std::filesystem::path& file() const { return file_; }
    /// Where a broken file was moved at open, if it was.
    const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }
    State state() const { return state_; }
    /// Why the file could not be opened (Unavailable, Refused, Missing); empty otherwise.
    const std::string& openError() const { return openError_; }
    /// Why the last flush did not reach the disk; empty once a later one did.
    std::optional<std::string> writeError() const;

  private:
    struct Batch {
        bool clearAll = false;
        std::map<std::string, std::optional<Value>> changes;  // nullopt: deleted
    };
    struct Db;

    void Set(const std::string& key, Value value);
    void Open();
    std::unique_ptr<Db> OpenDb(int flags, int& rc, std::string& error) const;
    /// `adopt`: the rows read become the store's values (at open, not for a late-made file).
    int LoadFrom(Db& db, std::string& error, bool adopt);
    bool CreateFile(std::string& error, bool adopt);
    void MoveAside(const std::string& reason);
    void WriterLoop();
    bool Commit(const Batch& batch, std::string& error);
    bool KeepAside(const Batch& batch, std::string& error);
    void NoteWrite(std::optional<std::string> error);
    static void MergeInto(Batch& older, Batch&& newer);

    std::filesystem::path file_;
    Options options_;
    State state_ = State::Memory;
    std::string openError_;
    std::optional<std::filesystem::path> movedAside_;
    std::optional<std::string> writeError_;  // under mutex_
    std::set<std::string> unreadable_;       // the writer's once it runs

    mutable std::mutex mutex_;  // values_ and dirty_
    std::map<std::string, Value> values_;
    Batch dirty_;

    // The writer thread and its queue.
    std::unique_ptr<Db> db_;
    std::mutex writerMutex_;
    std::condition_variable writerWake_;
    std::condition_variable writerIdle_;
    std::vector<Batch> queue_;
    std::uint64_t queued_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace engine
