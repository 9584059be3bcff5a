/*
 * Keeps typed key-value pairs in memory and mirrors them to an SQLite file through a background
 * writer thread. Opening loads the rows into a map that serves the getters; setters and deletes
 * change that map and also record the change in a pending batch. Flush moves the batch to a queue,
 * where the writer merges what has gathered and commits it in one transaction. One mutex guards
 * the values, the pending batch and the last write error, another the queue and its counters, and
 * no path holds both at once. The connection is used by the opening thread first and by the writer
 * after that.
 */
#include "engine/services/prefs/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/services/common/ServiceLog.h"

namespace engine {

namespace {

void Warn(const std::string& m) {
    ServiceLog(LogType::Warning, "[Prefs] " + m);
}
// Only logs: it neither throws nor changes any state, so the caller still has to return or record
// the failure itself.
void Fail(const std::string& m) {
    ServiceLog(LogType::Error, "[Prefs] " + m);
}

// UTC, so stamps do not shift with the local time zone. gmtime_r fills a local tm instead of a
// shared one, which matters because both the opening thread and the writer thread come here.
std::string TimeStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    return std::string(buf) + "-" + std::to_string(ms.count());
}

// The cases follow the order of the alternatives in Value, and LoadFrom compares against these
// same words. Reordering the variant or changing a word would make rows already stored unreadable.
const char* KindName(const PrefsStore::Value& v) {
    switch (v.index()) {
        case 0:
            return "string";
        case 1:
            return "int";
        default:
            return "float";
    }
}

}  // namespace

// Owns one connection, so each early return closes it. The handle can be null when SQLite could
// not even allocate it, which is why Message() has a text of its own for that case.
struct PrefsStore::Db {
    sqlite3* handle = nullptr;
    ~Db() {
        if (handle) sqlite3_close_v2(handle);
    }
    std::string Message() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }
    bool Exec(const char* sql, std::string& error) {
        char* msg = nullptr;
        if (sqlite3_exec(handle, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        // SQLite allocates msg and the caller must free it. It is copied into error first, and
        // freeing a null pointer does nothing.
        error = msg ? msg : Message();
        sqlite3_free(msg);
        return false;
    }
};

PrefsStore::PrefsStore(std::filesystem::path file, Options options)
    : file_(std::move(file)), options_(options) {
    // An empty path leaves the state at Memory with no writer, so Flush keeps the changes in the
    // pending batch.
    if (file_.empty()) return;
    Open();
    // The writer starts only after Open() is done, so opening can set up the connection and the
    // set of unreadable keys with no other thread about. Unavailable gets a writer too, because
    // Commit tries to create the file again; Refused and Missing get none.
    if (!options_.readOnly && (state_ == State::Ready || state_ == State::Unavailable))
        writer_ = std::thread([this] { WriterLoop(); });
}

PrefsStore::~PrefsStore() {
    if (!writer_.joinable()) return;
    // The last changes must be queued before stopping_ is set: the writer leaves its loop only
    // once it finds the queue empty.
    Flush();
    {
        // Set under the mutex the writer waits with. Otherwise the writer could test its
        // condition, miss the change and the notification, and sleep on while join() waits for it.
        std::lock_guard lock(writerMutex_);
        stopping_ = true;
    }
    writerWake_.notify_all();
    writer_.join();
}

namespace {

// What an open or a first read says about the file: only these mean "not a database at all";
// everything else (busy, locked, permissions, I/O) is a file that may be fine later.
bool NotADatabase(int rc) {
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

}  // namespace

// Returns null on failure with rc and error filled in; rc is what lets Open() tell a broken file
// from a busy one.
std::unique_ptr<PrefsStore::Db> PrefsStore::OpenDb(int flags, int& rc, std::string& error) const {
    auto db = std::make_unique<Db>();
    // NOMUTEX drops SQLite's own locking on the connection, so two threads must not use it at the
    // same time. SQLite may hand back a handle even when opening fails; Db closes it, after the
    // message has been copied.
    rc = sqlite3_open_v2(file_.c_str(), &db->handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = db->Message();
        return nullptr;
    }
    // Plain result codes only, since NotADatabase compares whole values. An extended code such as
    // 779 (SQLITE_CORRUPT_INDEX, 11 + 3 * 256) would not equal SQLITE_CORRUPT, which is 11.
    sqlite3_extended_result_codes(db->handle, 0);
    sqlite3_busy_timeout(db->handle, options_.busyWaitMs);
    return db;
}

// Used at open and again by Commit while there is no connection. db_ is set only after the load
// succeeds, so a failure part way leaves it null and the next commit starts over.
bool PrefsStore::CreateFile(std::string& error, bool adopt) {
    // Made here, not by SQLite, so that it (and the journals SQLite gives the same mode) is
    // private whatever the umask says.
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A file that is already there is accepted, for instance one made by an earlier attempt whose
    // load then failed.
    if (fd < 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    // Closed before SQLite opens the file: closing any descriptor of a file drops the POSIX locks
    // the process holds on it, and SQLite relies on those.
    if (fd >= 0) ::close(fd);
    int rc;
    // Without SQLITE_OPEN_CREATE, SQLite cannot make the file itself with a mode of its own
    // choosing.
    auto db = OpenDb(SQLITE_OPEN_READWRITE, rc, error);
    if (!db) return false;
    // A file of zero bytes is a valid empty database, so a new file passes the same checks as an
    // old one and gets its table here.
    if (LoadFrom(*db, error, adopt) != SQLITE_OK) return false;
    db_ = std::move(db);
    return true;
}

void PrefsStore::Open() {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link that points nowhere counts as existing
    // and is not taken for a missing file to create.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file_, ec));
    if (!existed) {
        if (options_.readOnly) {
            state_ = State::Missing;
            openError_ = "there is no " + file_.string();
            return;
        }
        std::string error;
        if (CreateFile(error, true)) {
            state_ = State::Ready;
            return;
        }
        state_ = State::Unavailable;
        openError_ = "cannot create " + file_.string() + ": " + error;
        Fail(openError_ + "; the preferences stay in memory until it can be made");
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc;
        std::string error;
        // Read-only stores still open for writing when they may: a journal left by a killed
        // writer must be rolled back to read the last committed state, and only a writable
        // connection can do that. SQLite falls back to reading when the file is read-only.
        auto db = OpenDb(SQLITE_OPEN_READWRITE, rc, error);
        if (db) {
            rc = LoadFrom(*db, error, true);
            if (rc == SQLITE_OK) {
                // A read-only store drops its connection here and answers from the values loaded
                // at open; later changes to the file are not seen.
                if (!options_.readOnly) db_ = std::move(db);
                state_ = State::Ready;
                return;
            }
        }
        // Closes the connection before the file may be renamed, so that no open handle follows the
        // old file to its new name.
        db.reset();
        if (attempt == 0 && NotADatabase(rc) && !options_.readOnly) {
            MoveAside(error);
            // movedAside_ is set only when the rename worked. If it did not, the broken file is
            // still at this path and must not be opened as a new store, so the state becomes
            // Refused.
            if (!movedAside_) break;
            std::string made;
            if (CreateFile(made, true)) {
                state_ = State::Ready;
                return;
            }
            state_ = State::Unavailable;
            openError_ = "cannot create " + file_.string() + ": " + made;
            Fail(openError_);
            return;
        }
        state_ = State::Refused;
        openError_ = "cannot read " + file_.string() + " (" + error + ")";
        if (!options_.readOnly)
            Fail(openError_ + "; left untouched, this run keeps its preferences in memory only");
        return;
    }
    state_ = State::Refused;
    openError_ = "cannot read " + file_.string() + " nor move it aside";
}

// Checks the file, makes sure the table exists and reads the rows, returning SQLITE_OK or the code
// that Open() judges. Rows are collected in local containers and handed over at the end, so a read
// that fails half way leaves the store's values as they were.
int PrefsStore::LoadFrom(Db& db, std::string& error, bool adopt) {
    auto fail = [&](int rc) {
        error = db.Message();
        // The caller takes SQLITE_OK as success, so a failure must never return it.
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    };
    if (!options_.readOnly) {
        // A rollback journal keeps the file self-contained at rest (one file to copy or
        // inspect); FULL sync makes a committed flush survive power loss, not just a killed
        // process.
        char* msg = nullptr;
        int rc = sqlite3_exec(db.handle, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;",
                              nullptr, nullptr, &msg);
        sqlite3_free(msg);
        if (rc != SQLITE_OK) return fail(rc);
    }
    // quick_check reads every page, so a truncated or scribbled file is caught here and not by
    // a later write.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.handle, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    std::string verdict;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        // Copied at once, because the text belongs to the statement and is gone after finalize. A
        // sound database gives the single row "ok"; otherwise the first problem found becomes the
        // error text.
        verdict = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(rc);
    if (verdict != "ok") {
        error = "integrity check failed: " + verdict;
        // Reported as corruption although each SQLite call succeeded, so that Open() moves the
        // file aside as it does for one that is not a database.
        return SQLITE_CORRUPT;
    }
    bool hasTable = false;
    rc = sqlite3_prepare_v2(db.handle,
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(st);
    hasTable = rc == SQLITE_ROW;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    if (!hasTable) {
        if (options_.readOnly) return SQLITE_OK;  // nothing stored yet
        char* msg = nullptr;
        rc = sqlite3_exec(db.handle,
                          "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT "
                          "NULL, value)",
                          nullptr, nullptr, &msg);
        sqlite3_free(msg);
        if (rc != SQLITE_OK) return fail(rc);
    }
    rc = sqlite3_prepare_v2(db.handle, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    std::map<std::string, Value> loaded;
    std::set<std::string> unreadable;
    // Remembers the key so that KeepAside can copy its row before a commit replaces it. The key
    // does not enter the values, so getters treat it as missing.
    auto skip = [&](const std::string& key, const std::string& why) {
        Warn("cannot read key '" + key + "' (" + why +
             "); it stays in the file and is kept in prefs_aside before it is written again");
        unreadable.insert(key);
    };
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT) {
            // No text key: no write of the game can ever replace it.
            Warn("skipping a row without a text key");
            continue;
        }
        // The length is passed along so that a key containing a zero byte is kept whole instead of
        // being cut there.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        if (sqlite3_column_type(st, 1) != SQLITE_TEXT) {
            skip(key, "its kind is not a text");
            continue;
        }
        std::string kind(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        int type = sqlite3_column_type(st, 2);
        if (kind == "string" && type == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            loaded[key] = std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        } else if (kind == "int" && type == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            // Checked before narrowing: 2147483648 is one above INT32_MAX and would otherwise turn
            // into a different number. Such a row is skipped and its key remembered.
            if (v < INT32_MIN || v > INT32_MAX) {
                skip(key, "integer out of 32-bit range");
                continue;
            }
            loaded[key] = static_cast<std::int32_t>(v);
        } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            // A whole number is accepted as well, so a row of kind "float" holding the integer 3
            // loads as 3.0.
            loaded[key] = static_cast<float>(sqlite3_column_double(st, 2));
        } else {
            skip(key, "kind '" + kind + "' does not match its value");
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc);
    // For a file made late, the rows are read only as a check. Memory may already hold values set
    // since the start, and adopting the file's rows would wipe them out.
    if (!adopt) return SQLITE_OK;
    std::lock_guard lock(mutex_);
    values_ = std::move(loaded);
    unreadable_ = std::move(unreadable);
    return SQLITE_OK;
}

// Reports success only through movedAside_, which stays empty when the rename fails.
void PrefsStore::MoveAside(const std::string& reason) {
    auto target = file_;
    // Appended to the full path, so the moved file stays in the same directory and the rename does
    // not cross file systems.
    target += ".broken-" + TimeStamp();
    std::error_code ec;
    std::filesystem::rename(file_, target, ec);
    if (ec) {
        Fail("cannot read " + file_.string() + " (" + reason + ") nor move it aside (" +
             ec.message() + ")");
        return;
    }
    // A journal left beside a broken file belongs to it.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        auto from = file_;
        from += side;
        if (std::filesystem::exists(from, ec)) {
            auto to = target;
            to += side;
            std::filesystem::rename(from, to, ec);
        }
    }
    movedAside_ = target;
    Fail("cannot read " + file_.string() + " (" + reason + "); moved it to " + target.string() +
         " and started an empty store");
}

// Updates the pending batch and the visible values under one lock, so Flush cannot run between the
// two. The batch gets its copy first, because the second line moves the value away.
void PrefsStore::Set(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    dirty_.changes[key] = value;
    values_[key] = std::move(value);
}

void PrefsStore::SetString(const std::string& key, std::string value) {
    Set(key, std::move(value));
}
void PrefsStore::SetInt(const std::string& key, std::int32_t value) {
    Set(key, value);
}
void PrefsStore::SetFloat(const std::string& key, float value) {
    Set(key, value);
}

std::optional<PrefsStore::Value> PrefsStore::Get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> PrefsStore::GetString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

// The fallback stands in for a missing key or another kind, not for a stored empty string, which
// is returned as it is.
std::string PrefsStore::GetString(const std::string& key, const std::string& fallback) const {
    auto v = GetString(key);
    return v ? *v : fallback;
}

std::int32_t PrefsStore::GetInt(const std::string& key, std::int32_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Kinds are not converted: a float 3.0 stored under the key gives the fallback here, not 3.
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return fallback;
}

float PrefsStore::GetFloat(const std::string& key, float fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

bool PrefsStore::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

void PrefsStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    // The deletion is recorded as nullopt, so the commit removes the row. This also overrides a
    // value set since the last flush. A key found in neither map leaves no change to write.
    if (values_.erase(key) || dirty_.changes.count(key)) dirty_.changes[key] = std::nullopt;
}

void PrefsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    // Earlier pending changes are pointless once the table is emptied. Commit clears first and
    // applies changes after, so a Set made after this call survives.
    dirty_.changes.clear();
    dirty_.clearAll = true;
}

std::vector<std::string> PrefsStore::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    // The map is ordered, so the keys come out sorted.
    for (auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

// Takes the pending batch under one mutex and queues it under the other, one after the other, so
// neither readers nor setters wait for the disk. With nothing changed it queues nothing and leaves
// the last write error as it was.
void PrefsStore::Flush() {
    Batch batch;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_.clearAll && dirty_.changes.empty()) return;
        if (!writer_.joinable()) {
            // Memory only by design, or a file this store must not touch: the changes stay in
            // memory, and a store that has a file says that they do not reach it.
            if (!file_.empty()) writeError_ = openError_.empty() ? "read-only store" : openError_;
            return;
        }
        batch = std::move(dirty_);
        // A move copies the clearAll flag and leaves it set in the source. Without this reset, the
        // next flush would empty the table again.
        dirty_ = Batch{};
    }
    {
        std::lock_guard lock(writerMutex_);
        queue_.push_back(std::move(batch));
        // Counts batches ever queued; WaitForWrites compares it with written_.
        ++queued_;
    }
    writerWake_.notify_one();
}

std::optional<std::string> PrefsStore::writeError() const {
    std::lock_guard lock(mutex_);
    return writeError_;
}

// Takes mutex_, so the writer calls it with writerMutex_ released.
void PrefsStore::NoteWrite(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    writeError_ = std::move(error);
}

void PrefsStore::WaitForWrites() {
    if (!writer_.joinable()) return;
    std::unique_lock lock(writerMutex_);
    // The target is fixed on entry, so flushes made later by other threads do not prolong the
    // wait.
    std::uint64_t target = queued_;
    // At least, not equal, because written_ can jump. If three flushes pile up during the first
    // write, it goes from 1 to 4, and a waiter for 2 or 3 must still wake.
    writerIdle_.wait(lock, [&] { return written_ >= target; });
}

// Folds two batches into one with the same effect as committing them in turn. With older {a=1,
// b=2} and newer {clear, b=3} the result is {clear, b=3}; without the clear it is {a=1, b=3}.
void PrefsStore::MergeInto(Batch& older, Batch&& newer) {
    if (newer.clearAll) {
        older.clearAll = true;
        older.changes.clear();
    }
    for (auto& [k, v] : newer.changes) older.changes[k] = std::move(v);
}

void PrefsStore::WriterLoop() {
    std::optional<Batch> failed;  // changes of a failed commit, retried with the next flush
    std::unique_lock lock(writerMutex_);
    for (;;) {
        writerWake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Stopping alone is not enough to leave: batches still queued are written first.
        if (queue_.empty() && stopping_) break;
        // Flushes that queued up while the disk was busy go out as one transaction: the file
        // then moves from one flushed state straight to the latest, which is still a flushed
        // state.
        auto pending = std::move(queue_);
        queue_.clear();
        // Read under the same lock that took the queue, so it covers exactly the batches in
        // pending. Flushes that arrive during the write count for the next round.
        std::uint64_t upTo = queued_;
        lock.unlock();
        // The failed changes are the oldest, so they form the base and the newer batches are
        // merged over them. The other way round, a retry would bring back outdated values.
        Batch batch = failed ? std::move(*failed) : Batch{};
        failed.reset();
        for (auto& b : pending) MergeInto(batch, std::move(b));
        std::string error;
        if (!Commit(batch, error)) {
            Fail("writing " + file_.string() + " failed (" + error +
                 "); the changes are kept for the next flush");
            failed = std::move(batch);
            NoteWrite(error);
        } else {
            NoteWrite(std::nullopt);
        }
        lock.lock();
        // Advances after a failure too, otherwise WaitForWrites would hang on a full disk. The
        // result was noted before this, so a woken waiter finds the outcome of its own flush in
        // writeError().
        written_ = upTo;
        writerIdle_.notify_all();
    }
    // No further flush will come once the loop has ended, so changes left from a failed commit get
    // one last try here.
    if (failed) {
        lock.unlock();
        std::string error;
        if (!Commit(*failed, error)) {
            Fail("last write of " + file_.string() + " failed (" + error + "); changes lost");
            NoteWrite(error);
        } else {
            NoteWrite(std::nullopt);
        }
    }
}

// Runs inside Commit's transaction and before any row is deleted or replaced, so the copies and
// the new values take effect together or not at all. A clear touches each unreadable row;
// otherwise only the keys in the batch matter.
bool PrefsStore::KeepAside(const Batch& batch, std::string& error) {
    std::vector<const std::string*> keys;
    for (const auto& key : unreadable_)
        if (batch.clearAll || batch.changes.count(key)) keys.push_back(&key);
    if (keys.empty()) return true;
    Db& db = *db_;
    // The columns other than keptAt have no declared type, so SQLite stores the copied values with
    // the type they had, a BLOB staying a BLOB.
    if (!db.Exec("CREATE TABLE IF NOT EXISTS prefs_aside(key, kind, value, keptAt TEXT)", error))
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle,
                           "INSERT INTO prefs_aside(key, kind, value, keptAt) SELECT key, kind, "
                           "value, ?2 FROM prefs WHERE key = ?1",
                           -1, &st, nullptr) != SQLITE_OK) {
        error = db.Message();
        return false;
    }
    const std::string at = TimeStamp();
    bool ok = true;
    for (const std::string* key : keys) {
        // A statement that has been stepped must be reset before it accepts new bindings.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, at.data(), static_cast<int>(at.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            error = db.Message();
            ok = false;
            break;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

// Leaves the batch unchanged, so the writer can keep it for a retry. On failure the transaction is
// rolled back and error holds the cause.
bool PrefsStore::Commit(const Batch& batch, std::string& error) {
    // The file could not be made at open: try again, keeping what is in memory.
    if (!db_ && !CreateFile(error, false)) return false;
    Db& db = *db_;
    // IMMEDIATE takes the write lock at the start, so another writer is waited for here, up to the
    // busy timeout, and not after part of the work is done.
    if (!db.Exec("BEGIN IMMEDIATE", error)) return false;
    auto rollback = [&] {
        // A separate string, so that the outcome of the rollback does not overwrite the error that
        // led to it.
        std::string ignored;
        db.Exec("ROLLBACK", ignored);
        return false;
    };
    if (!KeepAside(batch, error)) return rollback();
    if (batch.clearAll && !db.Exec("DELETE FROM prefs", error)) return rollback();
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    if (sqlite3_prepare_v2(db.handle,
                           "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = "
                           "excluded.value",
                           -1, &upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.handle, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) !=
            SQLITE_OK) {
        error = db.Message();
        // One of the two may still be null here; finalizing a null statement does nothing.
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        return rollback();
    }
    bool ok = true;
    for (const auto& [key, value] : batch.changes) {
        sqlite3_stmt* st = value ? upsert : remove;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            sqlite3_bind_text(st, 2, KindName(*value), -1, SQLITE_STATIC);
            // A float widens to double exactly, so it reads back as the same float: 0.1f is stored
            // as about 0.100000001490116 and narrows to 0.1f again. The bound text is not copied
            // by SQLite, which works because the batch outlives both statements.
            if (auto* s = std::get_if<std::string>(&*value))
                sqlite3_bind_text(st, 3, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
            else if (auto* i = std::get_if<std::int32_t>(&*value))
                sqlite3_bind_int64(st, 3, *i);
            else
                sqlite3_bind_double(st, 3, static_cast<double>(std::get<float>(*value)));
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            error = db.Message();
            ok = false;
            break;
        }
    }
    // Both statements are finished before the transaction ends, whether by commit or rollback.
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    if (!ok) return rollback();
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail, so it is rolled back explicitly.
    if (!db.Exec("COMMIT", error)) return rollback();
    // Those rows are in prefs_aside now; later writes of the key need no copy.
    if (batch.clearAll) {
        unreadable_.clear();
    } else {
        for (const auto& [key, value] : batch.changes) unreadable_.erase(key);
    }
    return true;
}

}  // namespace engine
