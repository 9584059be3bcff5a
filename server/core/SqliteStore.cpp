// The store in a SQLite file: one connection, one writer at a time. WAL with synchronous=NORMAL: a
// crash may lose the last transactions, never corrupt the file. The WAL is copied back into the
// database (checkpointed) by a thread of its own, so that no request waits for that copy and its
// flushes while it holds the store.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/services/common/ServiceLog.h"
#include "server/core/StoreBackend.h"

namespace server::store {

namespace {

/// How long a statement waits for a write lock another connection holds.
constexpr int kServerBusyMs = 5000;
constexpr int kOperatorBusyMs = 10000;

/// SQLite's transaction holds the store's write lock from BEGIN IMMEDIATE: the row locks that
/// `FOR UPDATE` asks for are implied, and SQLite does not know the clause.
std::string WithoutRowLocks(std::string sql) {
    for (auto at = sql.find(" FOR UPDATE"); at != std::string::npos; at = sql.find(" FOR UPDATE"))
        sql.erase(at, 11);
    return sql;
}

/// WAL frames (pages) after which the checkpoint thread is asked to copy them back: SQLite's own
/// default for its checkpoint after a commit.
constexpr int kCheckpointFrames = 1000;
/// Past this many frames (about 40 MB) the committing connection checkpoints itself, as SQLite
/// does by default: under a load that never pauses, the thread's checkpoints never catch up with
/// the last frame, and the WAL starts over only after one that does.
constexpr int kInlineCheckpointFrames = 10000;

/// Copies the WAL back into the database on a connection and a thread of its own, started at the
/// first request. Passive: it never waits for, nor holds up, the store's writer.
class Checkpointer {
  public:
    Checkpointer(std::string file, bool refuseSymlink)
        : file_(std::move(file)), refuseSymlink_(refuseSymlink) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    /// SQLite's hook after every commit of a connection that writes the store.
    static int AfterCommit(void* self, sqlite3* db, const char* name, int frames) {
        auto& me = *static_cast<Checkpointer*>(self);
        if (frames < me.seen_.load(std::memory_order_relaxed))
            me.askedAt_.store(0, std::memory_order_relaxed);  // the WAL started over
        me.seen_.store(frames, std::memory_order_relaxed);
        if (frames >= kInlineCheckpointFrames)
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        else if (frames >= kCheckpointFrames)
            me.Request(frames);
        return SQLITE_OK;
    }

  private:
    /// `frames`: the WAL's length after the commit. Under a load that never lets a checkpoint
    /// catch up, the WAL stays past 1000 frames until the writer's own checkpoint; asked after
    /// every commit, the thread would copy the same few pages again and flush the disk twice
    /// for every handful of commits. So it is asked again only once the WAL has grown by
    /// another 1000 frames, or has started over.
    void Request(int frames) {
        const int asked = askedAt_.load(std::memory_order_relaxed);
        if (asked != 0 && frames < asked + kCheckpointFrames) return;
        askedAt_.store(frames, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            pending_ = true;
            if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        }
        wake_.notify_one();
    }

    void Loop() {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                          (refuseSymlink_ ? SQLITE_OPEN_NOFOLLOW : 0);
        if (sqlite3_open_v2(file_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            engine::ServiceLog(engine::LogType::Warning,
                               "[LocalServer] cannot open " + file_ + " to checkpoint it: " +
                                   (db ? sqlite3_errmsg(db) : "out of memory") +
                                   "; its writer checkpoints it");
            sqlite3_close(db);
            return;
        }
        // SQLite opens a connection's WAL when the connection first reads the store, and until
        // then checkpoints nothing on it and still answers OK. Unread, this thread copied nothing
        // back, and the writer did every checkpoint itself at 10000 frames, holding the store
        // for a tenth of a second each time.
        if (sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            engine::ServiceLog(engine::LogType::Warning,
                               "[LocalServer] cannot read " + file_ + " to checkpoint it: " +
                                   sqlite3_errmsg(db) + "; its writer checkpoints it");
            sqlite3_close(db);
            return;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_) break;
            pending_ = false;
            lock.unlock();
            const int rc =
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && !warned_) {
                warned_ = true;
                engine::ServiceLog(engine::LogType::Warning, "[LocalServer] checkpoint of " +
                                                                 file_ + ": " + sqlite3_errmsg(db));
            }
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(db);
    }

    const std::string file_;
    const bool refuseSymlink_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    bool warned_ = false;
    // The WAL's length after the last commit, and when the thread was last asked (0: not since
    // the WAL started over). Only commits touch them, and those run one at a time.
    std::atomic<int> seen_{0};
    std::atomic<int> askedAt_{0};
    std::thread thread_;
};

class SqliteCursor final : public Cursor {
  public:
    explicit SqliteCursor(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void Bind(int index, std::int64_t value) override { sqlite3_bind_int64(stmt_, index, value); }
    void Bind(int index, std::string_view value) override {
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    void BindNull(int index) override { sqlite3_bind_null(stmt_, index); }
    int Step(Failure& failure) override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return 1;
        if (rc == SQLITE_DONE) return 0;
        failure.message = sqlite3_errmsg(sqlite3_db_handle(stmt_));
        return -1;
    }
    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const override {
        const auto* p = sqlite3_column_text(stmt_, column);
        if (!p) return {};
        return std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    bool IsNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    void End() { sqlite3_reset(stmt_); }

  private:
    sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
  public:
    /// `checkpointer`: the thread that checkpoints for this connection's commits; none for a
    /// store in memory or an operator's short-lived connection (SQLite checkpoints there).
    SqliteConnection(sqlite3* db, std::shared_ptr<Checkpointer> checkpointer)
        : db_(db), checkpointer_(std::move(checkpointer)) {
        if (checkpointer_) sqlite3_wal_hook(db_, &Checkpointer::AfterCommit, checkpointer_.get());
    }
    ~SqliteConnection() override {
        cache_.clear();
        for (sqlite3_stmt* control : {begin_, commit_, rollback_}) sqlite3_finalize(control);
        sqlite3_close(db_);
    }

    Cursor* Prepare(const char* sql, Failure& failure) override {
        auto it = cache_.find(std::string_view(sql));
        SqliteCursor* cursor = nullptr;
        if (it != cache_.end()) {
            cursor = it->second.get();
        } else {
            sqlite3_stmt* stmt = nullptr;
            const std::string text = WithoutRowLocks(sql);
            if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                   nullptr) != SQLITE_OK) {
                failure.message = std::string("cannot prepare: ") + sqlite3_errmsg(db_);
                return nullptr;
            }
            cursor = cache_.emplace(sql, std::make_unique<SqliteCursor>(stmt)).first->second.get();
        }
        cursor->Reset();
        used_.push_back(cursor);
        return cursor;
    }

    bool Exec(const std::string& sql, Failure& failure) override {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
        failure.message = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        return false;
    }

    bool Begin(Failure& failure) override {
        if (!durable_ && schemaReady_) {
            sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            durable_ = true;
        }
        if (Control(begin_, "BEGIN IMMEDIATE")) return true;
        failure.message = std::string("cannot begin: ") + sqlite3_errmsg(db_);
        return false;
    }

    bool Commit(Failure& failure) override {
        if (Control(commit_, "COMMIT")) return true;
        failure.message = std::string("cannot commit: ") + sqlite3_errmsg(db_);
        Rollback();
        return false;
    }

    void Rollback() override {
        // Also after a failed COMMIT, where SQLite may have ended the transaction already.
        if (!sqlite3_get_autocommit(db_)) Control(rollback_, "ROLLBACK");
    }

    void EndStatements() override {
        // A statement left on a row keeps its read snapshot open past the commit; the next BEGIN
        // IMMEDIATE on that old snapshot then fails at once (not after the busy wait) as soon as
        // another connection (the operator's) has written.
        for (SqliteCursor* used : used_) used->End();
        used_.clear();
    }

    // Flushes stay off while the store is made and its schema written (a fresh file costs some
    // 30 ms of flushes otherwise); the first request after turns them on.
    void SchemaReady() override { schemaReady_ = true; }
    bool Healthy() const override { return true; }
    bool Reconnect(std::string&) override { return true; }

  private:
    /// Runs one of the transaction's own statements, prepared once: they run for every request,
    /// and parsing them anew each time took about a twentieth of the time the store is held.
    bool Control(sqlite3_stmt*& stmt, const char* sql) {
        if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
                         SQLITE_OK)
            return false;
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }

    sqlite3* db_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Outlives the hook it is named in: released after the connection is closed.
    std::shared_ptr<Checkpointer> checkpointer_;
    std::map<std::string, std::unique_ptr<SqliteCursor>, std::less<>> cache_;
    std::vector<SqliteCursor*> used_;
    bool schemaReady_ = false;
    bool durable_ = false;
};

class SqliteFile final : public Backend {
  public:
    SqliteFile(std::string name, bool existingOnly, bool refuseSymlink)
        : name_(std::move(name)), existingOnly_(existingOnly), refuseSymlink_(refuseSymlink) {
        if (!existingOnly_ && name_ != ":memory:")
            checkpointer_ = std::make_shared<Checkpointer>(name_, refuseSymlink_);
    }

    engine::Result<std::unique_ptr<Connection>> Connect() override {
        for (int attempt = 0;; ++attempt) {
            if (!existingOnly_ && name_ != ":memory:") {
                // Made here, not by SQLite, so that it (and the WAL files SQLite gives the same
                // mode) is private whatever the umask says: it holds payees' names, accounts
                // and phones. O_EXCL never follows a link.
                const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd >= 0)
                    ::close(fd);
                else if (errno != EEXIST)
                    return engine::Error{"cannot create the server database " + name_ + ": " +
                                         std::strerror(errno)};
            }
            sqlite3* db = nullptr;
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                              (existingOnly_ ? 0 : SQLITE_OPEN_CREATE) |
                              (refuseSymlink_ ? SQLITE_OPEN_NOFOLLOW : 0);
            const int rc = sqlite3_open_v2(name_.c_str(), &db, flags, nullptr);
            if (rc != SQLITE_OK) {
                std::string why = db ? sqlite3_errmsg(db) : "out of memory";
                sqlite3_close(db);
                return engine::Error{"cannot open the server database " + name_ + ": " + why};
            }
            // Another process (the operator's command line) may hold the write lock a moment.
            sqlite3_busy_timeout(db, existingOnly_ ? kOperatorBusyMs : kServerBusyMs);
            char* err = nullptr;
            int prc = SQLITE_OK;
            // Turning a new file to WAL upgrades a read lock to the exclusive one; SQLite answers
            // BUSY at once, without the busy wait, when another connection making the same
            // file does the same (servers starting together on a new store). The pragmas change
            // nothing twice, so they are tried again within the same wait.
            const auto giveUp =
                std::chrono::steady_clock::now() +
                std::chrono::milliseconds(existingOnly_ ? kOperatorBusyMs : kServerBusyMs);
            for (;;) {
                prc = sqlite3_exec(db,
                                   "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; "
                                   // A WAL grown under a long load shrinks back.
                                   "PRAGMA journal_size_limit=8388608;",
                                   nullptr, nullptr, &err);
                if (prc != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp) break;
                sqlite3_free(err);
                err = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (prc == SQLITE_OK) {
                return std::unique_ptr<Connection>(new SqliteConnection(db, checkpointer_));
            }
            std::string why = err ? err : sqlite3_errmsg(db);
            sqlite3_free(err);
            sqlite3_close(db);
            const bool broken = prc == SQLITE_NOTADB || prc == SQLITE_CORRUPT;
            if (!broken || attempt > 0 || name_ == ":memory:" || existingOnly_)
                return engine::Error{"cannot use the server database " + name_ + ": " + why};
            // A file that is not a database: keep it beside, under another name, for whoever
            // wants to look, and start a fresh store (the game's login makes its account again).
            const std::string aside = name_ + ".broken-" + std::to_string(std::time(nullptr));
            std::error_code ec;
            std::filesystem::rename(name_, aside, ec);
            for (const char* suffix : {"-wal", "-shm"})
                std::filesystem::rename(name_ + suffix, aside + suffix, ec);
            if (std::filesystem::exists(name_))
                return engine::Error{"cannot use the server database " + name_ + ": " + why};
            engine::ServiceLog(engine::LogType::Warning, "[LocalServer] " + name_ + " was not a " +
                                                             "database (" + why + "); kept as " +
                                                             aside + ", starting a new one");
        }
    }

    std::string Dialect(std::string_view sql) const override { return std::string(sql); }
    const char* MigrationLock() const override { return ""; }  // BEGIN IMMEDIATE is the lock

  private:
    std::string name_;
    bool existingOnly_;
    bool refuseSymlink_;
    std::shared_ptr<Checkpointer> checkpointer_;
};

}  // namespace

std::unique_ptr<Backend> SqliteBackend(std::string file, bool existingOnly, bool refuseSymlink) {
    return std::make_unique<SqliteFile>(std::move(file), existingOnly, refuseSymlink);
}

}  // namespace server::store
