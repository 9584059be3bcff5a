#include "server/core/Database.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <random>
#include <semaphore>

#include "engine/services/common/ServiceLog.h"
#include "server/core/Migrations.h"
#include "server/core/StoreBackend.h"

namespace server {

namespace {

/// Runs of a transaction that met another one in its way (deadlock, serialization, a unique key
/// taken at the same moment) before the request is answered with a server error.
constexpr int kMaxAttempts = 6;

constexpr const char* kVersionTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_version(
    version INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    applied_at INTEGER NOT NULL);
)sql";

std::string NameOf(const std::filesystem::path& where) {
    return where.empty() ? std::string(":memory:") : where.string();
}

/// A short random pause before a transaction runs again, longer after each try, so that two
/// that deadlocked do not meet again in step.
void Backoff(int attempt) {
    thread_local std::minstd_rand rng(std::random_device{}());
    const int ms = 1 + static_cast<int>(rng() % static_cast<unsigned>(4 << attempt));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// ---- Statement, Transaction -----------------------------------------------------------------

Statement& Statement::Bind(int index, std::int64_t value) {
    if (cursor_) cursor_->Bind(index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
    if (cursor_) cursor_->Bind(index, value);
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (cursor_) cursor_->BindNull(index);
    return *this;
}

bool Statement::Step() {
    // After a failure nothing more runs: PostgreSQL refuses every statement of a failed
    // transaction, and the transaction rolls back either way.
    if (!cursor_ || tx_.failed()) return false;
    store::Failure failure;
    const int rc = cursor_->Step(failure);
    if (rc < 0) tx_.Fail(failure.message, failure.retry);
    return rc > 0;
}

bool Statement::Run() {
    if (!cursor_ || tx_.failed()) return false;
    store::Failure failure;
    if (!cursor_->Send(failure)) tx_.Fail(failure.message, failure.retry);
    return !tx_.failed();
}

std::int64_t Statement::Int(int column) const {
    return cursor_ ? cursor_->Int(column) : 0;
}

std::string Statement::Text(int column) const {
    return cursor_ ? cursor_->Text(column) : std::string();
}

bool Statement::IsNull(int column) const {
    return !cursor_ || cursor_->IsNull(column);
}

Statement Transaction::Prepare(const char* sql) {
    store::Failure failure;
    store::Cursor* cursor = failed_ ? nullptr : connection_.Prepare(sql, failure);
    if (!cursor && !failed_) Fail(failure.message, failure.retry);
    return Statement(cursor, *this);
}

bool Transaction::Exec(const char* sql) {
    if (failed_) return false;
    store::Failure failure;
    if (connection_.Exec(db_.backend_->Dialect(sql), failure)) return true;
    Fail(failure.message, failure.retry);
    return false;
}

void Transaction::Fail(std::string reason, bool retry) {
    if (failed_) return;
    failed_ = true;
    retry_ = retry;
    reason_ = std::move(reason);
}

StoreKind Transaction::kind() const {
    return db_.kind();
}

// ---- opening --------------------------------------------------------------------------------

engine::Status Database::OpenBackend(const std::string& where, const StoreOptions& options) {
    description_ = DescribeStore(where);
    int size = 1;
    if (IsPostgresAddress(where)) {
        kind_ = StoreKind::Postgres;
        backend_ = store::PostgresBackend(where);
        size = options.poolSize > 0 ? options.poolSize : 1;
    } else {
        kind_ = StoreKind::Sqlite;
        backend_ = store::SqliteBackend(where, options.existingOnly, options.refuseSymlink);
    }
    // The first connection opens now, so that a store that cannot be reached fails the start;
    // the others open as requests need them.
    auto first = backend_->Connect();
    if (!first) return engine::Error{first.error()};
    capacity_ = size;
    connections_.push_back(std::move(*first));
    idle_.push_back(connections_.back().get());
    if (auto s = RunMigrations(); !s.ok()) return s;
    connections_.front()->SchemaReady();
    return {};
}

engine::Status Database::RunMigrations() {
    int from = 0, to = 0;
    std::string refusal;
    auto status = Run([&](Transaction& tx) {
        refusal.clear();
        if (*backend_->MigrationLock()) tx.Prepare(backend_->MigrationLock()).Run();
        tx.Exec(kVersionTable);
        auto current = tx.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        from = to = current.Step() ? static_cast<int>(current.Int(0)) : 0;
        current.Run();
        if (from > NewestSchemaVersion()) {
            refusal = "the store is at schema version " + std::to_string(from) +
                      ", newer than this server's " + std::to_string(NewestSchemaVersion()) +
                      " (a newer server migrated it); nothing changed";
            tx.Discard();
            return;
        }
        for (const Migration& m : Migrations()) {
            if (m.version <= from) continue;
            if (!tx.Exec(m.sql)) return;
            auto mark =
                tx.Prepare("INSERT INTO schema_version(version, name, applied_at) VALUES(?, ?, ?)");
            mark.Bind(1, m.version).Bind(2, std::string_view(m.name));
            mark.Bind(3, static_cast<std::int64_t>(std::time(nullptr)));
            mark.Run();
            to = m.version;
        }
    });
    if (!status.ok())
        return engine::Error{"cannot migrate " + description_ + ": " + status.error()};
    if (!refusal.empty()) return engine::Error{description_ + ": " + refusal};
    if (from != 0 && to != from)  // a fresh store is no news; an older one moving on is
        engine::ServiceLog(engine::LogType::Log, "[LocalServer] " + description_ +
                                                     ": schema version " + std::to_string(from) +
                                                     " -> " + std::to_string(to));
    schemaVersion_ = to;
    migratedFrom_ = from;
    return {};
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::filesystem::path& where,
                                                         StoreOptions options) {
    std::unique_ptr<Database> db(new Database());
    db->ready_ = true;
    if (auto s = db->OpenBackend(NameOf(where), options); !s.ok()) return engine::Error{s.error()};
    return db;
}

engine::Result<std::unique_ptr<Database>> Database::OpenExisting(
    const std::filesystem::path& where) {
    const std::string name = where.string();
    if (!IsPostgresAddress(name) && (where.empty() || !std::filesystem::is_regular_file(where)))
        return engine::Error{"no database " + name};
    StoreOptions options;
    options.existingOnly = true;
    options.poolSize = 1;
    return Open(where, options);
}

engine::Result<std::pair<int, int>> Database::Migrate(const std::filesystem::path& where) {
    StoreOptions options;
    options.poolSize = 1;
    auto db = Open(where, options);
    if (!db) return engine::Error{db.error()};
    return std::pair<int, int>{(*db)->migratedFrom_, (*db)->schemaVersion_};
}

std::unique_ptr<Database> Database::OpenInBackground(const std::filesystem::path& where,
                                                     StoreOptions options) {
    std::unique_ptr<Database> db(new Database());
    db->opener_ = std::thread([raw = db.get(), name = NameOf(where), options] {
        // Runs before ready_: Run lets the migrations through while the rest wait.
        raw->openingThread_ = std::this_thread::get_id();
        auto opened = raw->OpenBackend(name, options);
        if (!opened.ok())
            engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + opened.error());
        for (;;) {
            std::vector<std::string> schema;
            {
                std::lock_guard lock(raw->readyMutex_);
                if (!opened.ok()) raw->openError_ = opened.error();
                if (!opened.ok() || raw->pendingSchema_.empty()) {
                    raw->ready_ = true;
                    break;
                }
                schema.swap(raw->pendingSchema_);
            }
            for (const auto& sql : schema)
                if (auto s = raw->Exec(sql.c_str()); !s.ok())
                    engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + s.error());
        }
        raw->readyCv_.notify_all();
    });
    return db;
}

engine::Status Database::WaitReady() {
    if (!ready_ && std::this_thread::get_id() != openingThread_) {
        std::unique_lock lock(readyMutex_);
        readyCv_.wait(lock, [this] { return ready_.load(); });
    }
    if (!backend_ || !openError_.empty())
        return engine::Error{openError_.empty() ? "server database not open" : openError_};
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
    if (!backend_ || !openError_.empty()) return;  // the opening failed; that is logged already
    if (auto s = Exec(sql); !s.ok())
        engine::ServiceLog(engine::LogType::Error, "[LocalServer] " + s.error());
}

Database::~Database() {
    if (opener_.joinable()) opener_.join();
    idle_.clear();
    connections_.clear();
}

// ---- the pool and the transactions ----------------------------------------------------------

store::Connection* Database::Acquire(std::string& error) {
    std::unique_lock lock(poolMutex_);
    for (;;) {
        if (!idle_.empty()) {
            store::Connection* c = idle_.back();
            idle_.pop_back();
            lock.unlock();
            // A connection lost since its last use (the database restarted, the network broke)
            // connects again here; if it cannot, this request fails and the next one tries.
            if (!c->Healthy() && !c->Reconnect(error)) {
                error = "the database is unreachable: " + error;
                Release(c);
                return nullptr;
            }
            return c;
        }
        // The pool grows to its size as requests need more connections at once.
        if (static_cast<int>(connections_.size()) + opening_ < capacity_) {
            ++opening_;
            lock.unlock();
            auto made = backend_->Connect();
            lock.lock();
            --opening_;
            if (!made) {
                error = made.error();
                poolCv_.notify_one();
                return nullptr;
            }
            (*made)->SchemaReady();
            connections_.push_back(std::move(*made));
            return connections_.back().get();
        }
        poolCv_.wait(lock);
    }
}

void Database::Release(store::Connection* connection) {
    {
        std::lock_guard lock(poolMutex_);
        idle_.push_back(connection);
    }
    poolCv_.notify_one();
}

engine::Status Database::Exec(const char* sql) {
    return Run([sql](Transaction& tx) { tx.Exec(sql); });
}

engine::Status Database::Run(const std::function<void(Transaction&)>& work) {
    if (auto s = WaitReady(); !s.ok()) return s;
    if (kind_ == StoreKind::Sqlite) return RunInTurn(work);
    return RunOnPool(work);
}

/// A transaction waiting for SQLite's one connection. It lives on its requester's stack, which
/// waits until `done` is released; whoever runs it touches it no more after that.
struct Database::Turn {
    const std::function<void(Transaction&)>* work = nullptr;
    engine::Status status;
    std::exception_ptr thrown;
    /// Set instead of running the work: the store is handed over, and the requester runs its
    /// own work and those waiting behind it.
    bool holder = false;
    std::binary_semaphore done{0};
};

namespace {
/// Transactions one holder runs for others before it hands the store over and answers its own
/// request: a bound on how long it keeps its own client waiting.
constexpr int kTurnsPerHolder = 16;
}  // namespace

// SQLite has one connection, so its transactions run one after another whatever the threads. If
// each waiting thread were woken to take the connection in turn, every handover would cost a
// thread wake-up during which nobody used the store (about as long as a transaction on a busy
// machine). So the thread that holds the connection runs the transactions queued behind its own,
// back to back, and wakes each requester once its transaction is over. Each is still a
// transaction of its own, committed or rolled back alone, in the order they arrived.
engine::Status Database::RunInTurn(const std::function<void(Transaction&)>& work) {
    Turn mine;
    mine.work = &work;
    {
        std::unique_lock lock(turnMutex_);
        if (storeHeld_) {
            waiting_.push_back(&mine);
            lock.unlock();
            mine.done.acquire();
            if (!mine.holder) {
                if (mine.thrown) std::rethrow_exception(mine.thrown);
                return mine.status;
            }
        } else {
            storeHeld_ = true;
        }
    }
    TakeTurn(mine);
    ServeWaiting();
    if (mine.thrown) std::rethrow_exception(mine.thrown);
    return mine.status;
}

void Database::TakeTurn(Turn& turn) {
    try {
        turn.status = RunOnPool(*turn.work);
    } catch (...) {
        // Thrown in the requester's thread, as if it had run the work itself.
        turn.thrown = std::current_exception();
    }
}

void Database::ServeWaiting() {
    for (int served = 0;; ++served) {
        Turn* next = nullptr;
        {
            std::lock_guard lock(turnMutex_);
            if (waiting_.empty()) {
                storeHeld_ = false;
                return;
            }
            next = waiting_.front();
            waiting_.pop_front();
            if (served == kTurnsPerHolder) next->holder = true;
        }
        if (!next->holder) TakeTurn(*next);
        next->done.release();
        if (served == kTurnsPerHolder) return;
    }
}

engine::Status Database::RunOnPool(const std::function<void(Transaction&)>& work) {
    std::string lastError;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (attempt > 0) Backoff(attempt);
        std::string error;
        store::Connection* connection = Acquire(error);
        if (!connection) return engine::Error{"server database: " + error};
        store::Failure failure;
        bool begun = connection->Begin(failure);
        if (!begun && failure.lost) {
            // Lost while idle: nothing of this transaction was sent yet, so it may start again
            // on a new connection at once.
            std::string why;
            failure = {};
            begun = connection->Reconnect(why) && connection->Begin(failure);
            if (!why.empty()) failure.message = why;
        }
        if (!begun) {
            Release(connection);
            return engine::Error{"server database: cannot begin: " + failure.message};
        }
        Transaction tx(*this, *connection);
        try {
            work(tx);
        } catch (...) {
            // The connection goes back to the pool whatever the work did: kept by a request
            // that threw, it would hold the store's lock for good.
            connection->EndStatements();
            connection->Rollback();
            Release(connection);
            throw;
        }
        connection->EndStatements();
        if (tx.failed()) {
            connection->Rollback();
            Release(connection);
            if (tx.retry_) {
                lastError = tx.reason_;
                continue;
            }
            return engine::Error{"server database: " + tx.reason_};
        }
        if (tx.discard_) {
            connection->Rollback();
            Release(connection);
            return {};
        }
        failure = {};
        const bool committed = connection->Commit(failure);
        Release(connection);
        if (committed) return {};
        if (!failure.retry) return engine::Error{"server database: " + failure.message};
        lastError = failure.message;
    }
    return engine::Error{"server database: gave up after " + std::to_string(kMaxAttempts) +
                         " tries, each in the way of another transaction: " + lastError};
}

}  // namespace server
