/*
 * Runs the server's SQLite store over a single connection, opened at once or on a background
 * thread. Work goes through Run, which waits until the store is ready, takes the connection's
 * mutex, begins a transaction and passes it to the callback. Statements come from a cache kept by
 * SQL text and report errors to their transaction, so the callback need not check each step: one
 * failure makes Run roll everything back. Schema SQL given before the store is ready is queued for
 * the opener thread, and later SQL runs directly.
 */
#include "server/core/Database.h"

#include <ctime>

#include "engine/services/common/ServiceLog.h"

namespace server {

namespace {
/// How long a statement waits for a write lock another connection holds.
constexpr int kServerBusyMs = 5000;
// Used for connections made by OpenExisting, which wait twice as long as the server's own.
constexpr int kOperatorBusyMs = 10000;
}  // namespace

Statement& Statement::Bind(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may be gone before the
// statement runs.
Statement& Statement::Bind(int index, std::string_view value) {
    if (stmt_)
        sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::Check(int rc) {
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    tx_.Fail(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return false;
}

// False means either no more rows or an error. A caller may take it as "no row" all the same,
// because Check has then marked the transaction failed and Run will not commit it.
bool Statement::Step() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    return Check(rc) && rc == SQLITE_ROW;
}

// Steps to the end and drops any rows, for statements run for their effect.
bool Statement::Run() {
    if (!stmt_) return false;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    return Check(rc);
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

// SQL NULL comes back as an empty string; IsNull tells the two apart. The byte count is asked for
// after the text, so it measures the UTF-8 form and keeps embedded zero bytes.
std::string Statement::Text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// If the SQL does not compile, the Statement holds a null handle: its Bind, Step and Run calls do
// nothing, and the transaction is already marked failed.
Statement Transaction::Prepare(const char* sql) {
    sqlite3_stmt* stmt = db_.Cached(sql);
    if (!stmt) Fail("cannot prepare: " + db_.LastError());
    return Statement(stmt, *this);
}

// Keeps the first reason only, since later errors are often just consequences of it.
void Transaction::Fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    reason_ = std::move(reason);
}

// Makes at most two attempts: the second follows only when the first found a broken file and moved
// it aside. On failure db_ is null again, which the other methods take as "not open".
engine::Status Database::OpenHandle(const std::string& name, bool existingOnly) {
    for (int attempt = 0;; ++attempt) {
        const int flags =
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existingOnly ? 0 : SQLITE_OPEN_CREATE);
        const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails; it carries the message
            // and must still be closed.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            return engine::Error{"cannot open the server database " + name + ": " + why};
        }
        // Another process (the operator's command line) may hold the write lock for a moment.
        sqlite3_busy_timeout(db_, existingOnly ? kOperatorBusyMs : kServerBusyMs);
        char* err = nullptr;
        // Flushes stay off while the store is made and its schema written (a fresh file costs
        // some 30 ms of flushes otherwise); the first request turns them on (Run). A store
        // broken by a crash in that moment is kept aside and made again, below.
        const int prc = sqlite3_exec(db_, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;",
                                     nullptr, nullptr, &err);
        // Opening does not yet read the file, so one that is not a database is noticed only here,
        // when the journal mode is set.
        if (prc == SQLITE_OK) return {};
        std::string why = err ? err : LastError();
        sqlite3_free(err);
        sqlite3_close(db_);
        db_ = nullptr;
        const bool broken = prc == SQLITE_NOTADB || prc == SQLITE_CORRUPT;
        // A locked or unwritable file is not broken and stays in place, and so does a file opened
        // through OpenExisting.
        if (!broken || attempt > 0 || name == ":memory:" || existingOnly)
            return engine::Error{"cannot use the server database " + name + ": " + why};
        // A file that is not a database: keep it beside, under another name, for whoever wants
        // to look, and start a fresh store (the game's login makes its account again).
        const std::string aside = name + ".broken-" + std::to_string(std::time(nullptr));
        std::error_code ec;
        std::filesystem::rename(name, aside, ec);
        // The side files belong to the old database and must not be left for the new one to pick
        // up. Either may be missing, so errors here are ignored.
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::rename(name + suffix, aside + suffix, ec);
        // Still there means the rename failed; trying again would meet the same file.
        if (std::filesystem::exists(name))
            return engine::Error{"cannot use the server database " + name + ": " + why};
        engine::ServiceLog(engine::LogType::Warning, "[LocalServer] " + name + " was not a " +
                                                         "database (" + why + "); kept as " +
                                                         aside + ", starting a new one");
    }
}

namespace {
std::string NameOf(const std::filesystem::path& file) {
    return file.empty() ? std::string(":memory:") : file.string();
}
}  // namespace

// An empty path is an error here, whereas Open and OpenInBackground take it as an in-memory store.
engine::Result<std::unique_ptr<Database>> Database::OpenExisting(
    const std::filesystem::path& file) {
    std::unique_ptr<Database> db(new Database());
    if (file.empty() || !std::filesystem::is_regular_file(file))
        return engine::Error{"no database " + file.string()};
    if (auto s = db->OpenHandle(file.string(), true); !s.ok()) return engine::Error{s.error()};
    db->ready_ = true;
    return db;
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::filesystem::path& file) {
    std::unique_ptr<Database> db(new Database());
    if (auto s = db->OpenHandle(NameOf(file)); !s.ok()) return engine::Error{s.error()};
    db->ready_ = true;
    return db;
}

// Returns before the store is open. The thread uses the object by raw pointer, which stays valid
// when the unique_ptr moves because the destructor joins the thread.
std::unique_ptr<Database> Database::OpenInBackground(const std::filesystem::path& file) {
    std::unique_ptr<Database> db(new Database());
    db->opener_ = std::thread([raw = db.get(), name = NameOf(file)] {
        auto opened = raw->OpenHandle(name);
        if (!opened.ok())
            engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + opened.error());
        for (;;) {
            std::vector<std::string> schema;
            {
                std::lock_guard lock(raw->readyMutex_);
                if (!opened.ok()) raw->openError_ = opened.error();
                // The empty queue is seen and ready_ set under one lock, so Schema cannot queue
                // SQL that nobody would run. After a failed opening the queued SQL is not run.
                if (!opened.ok() || raw->pendingSchema_.empty()) {
                    raw->ready_ = true;
                    break;
                }
                schema.swap(raw->pendingSchema_);
            }
            // Runs outside readyMutex_, so Schema can go on queueing meanwhile; the loop then
            // fetches what was added.
            for (const auto& sql : schema)
                if (auto s = raw->Exec(sql.c_str()); !s.ok())
                    engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + s.error());
        }
        raw->readyCv_.notify_all();
    });
    return db;
}

// Once ready_ is set the opener no longer changes db_ or openError_, so both are read here without
// the lock.
engine::Status Database::WaitReady() {
    if (!ready_) {
        std::unique_lock lock(readyMutex_);
        readyCv_.wait(lock, [this] { return ready_.load(); });
    }
    if (!db_) return engine::Error{openError_.empty() ? "server database not open" : openError_};
    return {};
}

void Database::Schema(const char* sql) {
    {
        std::lock_guard lock(readyMutex_);
        if (!ready_) {
            pendingSchema_.emplace_back(sql);
            return;
        }
    }
    if (!db_) return;  // the opening failed; that is logged already
    if (auto s = Exec(sql); !s.ok())
        engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + s.error());
}

Database::~Database() {
    // The opener must finish first, as it uses the members released below.
    if (opener_.joinable()) opener_.join();
    // SQLite refuses to close a connection that still has unfinalized statements.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

// The same SQL text gives the same handle, so preparing it again restarts the earlier Statement;
// two cursors over one text cannot be read side by side.
sqlite3_stmt* Database::Cached(const char* sql) {
    auto it = cache_.find(std::string_view(sql));
    sqlite3_stmt* stmt = nullptr;
    if (it != cache_.end()) {
        stmt = it->second;
    } else {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK)
            return nullptr;
        cache_.emplace(sql, stmt);
    }
    sqlite3_reset(stmt);
    // A reset keeps the old parameter values, so they are cleared separately, or an unbound one
    // would reuse the last call's value.
    sqlite3_clear_bindings(stmt);
    used_.push_back(stmt);
    return stmt;
}

std::string Database::LastError() const {
    return sqlite3_errmsg(db_);
}

// Does not call WaitReady: the opener thread would then wait for itself.
engine::Status Database::Exec(const char* sql) {
    // The opener thread runs the queued schema before it declares the store ready.
    if (!db_) return engine::Error{"server database not open"};
    std::lock_guard lock(mutex_);
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : LastError();
        sqlite3_free(err);
        return engine::Error{"server database: " + why};
    }
    return {};
}

// The callback must not call Run on the same database: the mutex is held and SQLite does not nest
// BEGIN.
engine::Status Database::Run(const std::function<void(Transaction&)>& work) {
    if (auto s = WaitReady(); !s.ok()) return s;
    std::lock_guard lock(mutex_);
    // Done once per connection and before BEGIN, because SQLite does not change this setting
    // inside a transaction.
    if (!durable_) {
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        durable_ = true;
    }
    // IMMEDIATE takes the write lock before the callback reads anything, so no other connection
    // can change a balance or count between its check and its update.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return engine::Error{"server database: cannot begin: " + LastError()};
    Transaction tx(*this);
    work(tx);
    // A statement left on a row keeps its read snapshot open past the commit; the next BEGIN
    // IMMEDIATE on that old snapshot then fails at once (not after the busy wait) as soon as
    // another connection (the operator's) has written. So every statement ends with its
    // transaction.
    for (sqlite3_stmt* used : used_) sqlite3_reset(used);
    used_.clear();
    if (tx.failed()) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return engine::Error{"server database: " + tx.reason_};
    }
    // A discarded transaction is undone on request, so the caller gets success, not an error.
    if (tx.discard_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return {};
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message is read first because the ROLLBACK would replace it.
        std::string why = LastError();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return engine::Error{"server database: cannot commit: " + why};
    }
    return {};
}

}  // namespace server
