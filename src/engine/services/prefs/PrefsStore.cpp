#include "engine/services/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <system_error>

#include "engine/services/ServiceLog.h"

namespace engine {

namespace {

void Warn(const std::string& m) {
    ServiceLog(LogType::Warning, "[Prefs] " + m);
}
void Fail(const std::string& m) {
    ServiceLog(LogType::Error, "[Prefs] " + m);
}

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

struct PrefsStore::Db {
    sqlite3* handle = nullptr;
    ~Db() {
        if (handle) sqlite3_close_v2(handle);
    }
    std::string Message() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }
    bool Exec(const char* sql, std::string& error) {
        char* msg = nullptr;
        if (sqlite3_exec(handle, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        error = msg ? msg : Message();
        sqlite3_free(msg);
        return false;
    }
};

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;
    Open();
    if (db_) writer_ = std::thread([this] { WriterLoop(); });
}

PrefsStore::~PrefsStore() {
    if (!writer_.joinable()) return;
    Flush();
    {
        std::lock_guard lock(writerMutex_);
        stopping_ = true;
    }
    writerWake_.notify_all();
    writer_.join();
}

void PrefsStore::Open() {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto db = std::make_unique<Db>();
        int rc = sqlite3_open_v2(file_.c_str(), &db->handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        std::string error;
        if (rc != SQLITE_OK) {
            error = db->Message();
        } else {
            sqlite3_busy_timeout(db->handle, 2000);
            if (LoadFrom(*db, error)) {
                db_ = std::move(db);
                return;
            }
        }
        db.reset();
        if (attempt == 0 && std::filesystem::exists(file_, ec)) {
            MoveAside(error);
            continue;
        }
        Fail("cannot open " + file_.string() + " (" + error +
             "); this run keeps its preferences in memory only");
        return;
    }
}

bool PrefsStore::LoadFrom(Db& db, std::string& error) {
    // A rollback journal keeps the file self-contained at rest (one file to copy or inspect);
    // FULL sync makes a committed flush survive power loss, not just a killed process.
    if (!db.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", error)) return false;
    // quick_check reads every page, so a truncated or scribbled file is caught here and not by
    // a later write.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
        error = db.Message();
        return false;
    }
    std::string verdict;
    if (sqlite3_step(st) == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        verdict = t ? reinterpret_cast<const char*>(t) : "";
    } else {
        verdict = db.Message();
    }
    sqlite3_finalize(st);
    if (verdict != "ok") {
        error = "integrity check failed: " + verdict;
        return false;
    }
    if (!db.Exec(
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)",
            error))
        return false;
    if (sqlite3_prepare_v2(db.handle, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) !=
        SQLITE_OK) {
        error = db.Message();
        return false;
    }
    std::map<std::string, Value> loaded;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT ||
            sqlite3_column_type(st, 1) != SQLITE_TEXT) {
            Warn("skipping a row without a text key and kind");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        std::string kind(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        int type = sqlite3_column_type(st, 2);
        if (kind == "string" && type == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            loaded[key] = std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        } else if (kind == "int" && type == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < INT32_MIN || v > INT32_MAX) {
                Warn("skipping key '" + key + "': integer out of 32-bit range");
                continue;
            }
            loaded[key] = static_cast<std::int32_t>(v);
        } else if (kind == "float" && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            loaded[key] = static_cast<float>(sqlite3_column_double(st, 2));
        } else {
            Warn("skipping key '" + key + "': kind '" + kind + "' does not match its value");
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        error = db.Message();
        return false;
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(loaded);
    return true;
}

void PrefsStore::MoveAside(const std::string& reason) {
    auto target = file_;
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

std::string PrefsStore::GetString(const std::string& key, const std::string& fallback) const {
    auto v = GetString(key);
    return v ? *v : fallback;
}

std::int32_t PrefsStore::GetInt(const std::string& key, std::int32_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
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
    if (values_.erase(key) || dirty_.changes.count(key)) dirty_.changes[key] = std::nullopt;
}

void PrefsStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    dirty_.changes.clear();
    dirty_.clearAll = true;
}

std::vector<std::string> PrefsStore::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

void PrefsStore::Flush() {
    Batch batch;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_.clearAll && dirty_.changes.empty()) return;
        batch = std::move(dirty_);
        dirty_ = Batch{};
    }
    if (!writer_.joinable()) return;  // memory-only store
    {
        std::lock_guard lock(writerMutex_);
        queue_.push_back(std::move(batch));
        ++queued_;
    }
    writerWake_.notify_one();
}

void PrefsStore::WaitForWrites() {
    if (!writer_.joinable()) return;
    std::unique_lock lock(writerMutex_);
    std::uint64_t target = queued_;
    writerIdle_.wait(lock, [&] { return written_ >= target; });
}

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
        if (queue_.empty() && stopping_) break;
        // Flushes that queued up while the disk was busy go out as one transaction: the file
        // then moves from one flushed state straight to the latest, which is still a flushed
        // state.
        auto pending = std::move(queue_);
        queue_.clear();
        std::uint64_t upTo = queued_;
        lock.unlock();
        Batch batch = failed ? std::move(*failed) : Batch{};
        failed.reset();
        for (auto& b : pending) MergeInto(batch, std::move(b));
        std::string error;
        if (!Commit(batch, error)) {
            Fail("writing " + file_.string() + " failed (" + error +
                 "); the changes are kept for the next flush");
            failed = std::move(batch);
        }
        lock.lock();
        written_ = upTo;
        writerIdle_.notify_all();
    }
    if (failed) {
        lock.unlock();
        std::string error;
        if (!Commit(*failed, error))
            Fail("last write of " + file_.string() + " failed (" + error + "); changes lost");
    }
}

bool PrefsStore::Commit(const Batch& batch, std::string& error) {
    Db& db = *db_;
    if (!db.Exec("BEGIN IMMEDIATE", error)) return false;
    auto rollback = [&] {
        std::string ignored;
        db.Exec("ROLLBACK", ignored);
        return false;
    };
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
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    if (!ok) return rollback();
    if (!db.Exec("COMMIT", error)) return rollback();
    return true;
}

}  // namespace engine
