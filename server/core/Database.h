#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/services/common/Result.h"

namespace server {

namespace store {
class Cursor;
class Connection;
class Backend;
}  // namespace store

class Transaction;

/// Which engine keeps the store.
enum class StoreKind { Sqlite, Postgres };

/// Whether a `--db` value names a PostgreSQL database: a libpq URI ("postgresql://…",
/// "postgres://…") or a key=value connection string ("host=… dbname=…"). Anything else is the
/// path of a SQLite file.
bool IsPostgresAddress(std::string_view where);

/// A store's address fit for a log line: a PostgreSQL address without its password (whatever
/// form it was given in), a SQLite path as it is.
std::string DescribeStore(std::string_view where);

/// One statement of the transaction's connection, reset and cleared before every use. SQL is
/// written once for both backends: `?` placeholders, the portable subset of SQL both engines
/// share, and `FOR UPDATE` on a SELECT whose rows the transaction goes on to change (SQLite,
/// whose transaction holds the whole store's write lock from its start, drops the clause).
class Statement {
  public:
    Statement(store::Cursor* cursor, class Transaction& tx) : cursor_(cursor), tx_(tx) {}
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view value);
    Statement& BindNull(int index);
    /// Steps once: true while there is a row to read; false when done. An error fails the
    /// transaction (it rolls back) and reads as done.
    bool Step();
    /// Runs the statement for its effect (the rest of its rows unread); false on an error,
    /// which fails the transaction. On PostgreSQL a statement not stepped before is sent without
    /// waiting for its outcome: it travels with the next statement that is stepped, or with the
    /// commit, and its failure fails the transaction there. So nothing may depend on a Run's
    /// outcome but the transaction's.
    bool Run();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

  private:
    store::Cursor* cursor_;
    class Transaction& tx_;
};

/// Work inside one transaction: statements come from the connection's cache.
class Transaction {
  public:
    Statement Prepare(const char* sql);
    /// Runs schema text (several statements; CREATE TABLE with INTEGER columns, which both
    /// backends keep as 64-bit) inside the transaction.
    bool Exec(const char* sql);
    /// Marks the transaction as failed: it rolls back instead of committing. `retry`: the
    /// failure came from another transaction at the same moment (a deadlock, a serialization
    /// failure, a unique key another transaction took first), and the work may run again.
    void Fail(std::string reason, bool retry = false);
    bool failed() const { return failed_; }
    /// Undoes the transaction's writes without calling it a failure (a refused request).
    void Discard() { discard_ = true; }
    StoreKind kind() const;

  private:
    friend class Database;
    Transaction(class Database& db, store::Connection& connection)
        : db_(db), connection_(connection) {}
    class Database& db_;
    store::Connection& connection_;
    bool failed_ = false;
    bool retry_ = false;
    bool discard_ = false;
    std::string reason_;
};

struct StoreOptions {
    /// Open connections kept (PostgreSQL; SQLite always has one, and one writer at a time).
    int poolSize = 8;
    /// Nothing is created: a SQLite file must exist and be a database (the operator's
    /// commands); a damaged file is refused, not moved aside.
    bool existingOnly = false;
    /// A SQLite file whose place holds a symbolic link is refused, not followed (the game's
    /// data directory, where nothing but the game puts files). A file the store creates is mode
    /// 0600 in any case.
    bool refuseSymlink = false;
};

/// The server's store, on SQLite (a file; one connection, one writer at a time: requests'
/// transactions run one after another, in the order they asked) or on PostgreSQL (a pool of
/// connections, shared by any number of server processes). Opening brings the schema to the newest
/// version (server/core/Migrations.cpp).
///
/// What stays true on both: every Run is one transaction; a balance is changed by one
/// conditional UPDATE, never read and written back; rows a transaction reads and then changes are
/// locked by `SELECT … FOR UPDATE`; uniqueness (one account per device, per union id, per phone)
/// is a unique key of the store, not a check in code alone.
class Database {
  public:
    /// Opens (creating) the store at `where`: a SQLite file (":memory:" or an empty path gives
    /// a private in-memory store) or a PostgreSQL address (IsPostgresAddress).
    static engine::Result<std::unique_ptr<Database>> Open(const std::filesystem::path& where,
                                                          StoreOptions options = {});
    /// Opens a store that must exist already (the operator's commands).
    static engine::Result<std::unique_ptr<Database>> OpenExisting(
        const std::filesystem::path& where);
    /// Opens the store on a thread of its own and returns at once: creating a fresh file costs
    /// tens of milliseconds of disk flushes that a starting game should not wait for. Requests
    /// wait until the store is open; if it cannot be opened they fail with the reason (logged).
    static std::unique_ptr<Database> OpenInBackground(const std::filesystem::path& where,
                                                      StoreOptions options = {});
    /// Opens and migrates, nothing else (`eggidle-server migrate`): the versions before and
    /// after.
    static engine::Result<std::pair<int, int>> Migrate(const std::filesystem::path& where);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs `work` in a transaction; commits unless it called Fail or a statement failed. A
    /// failure from a concurrent transaction (deadlock, serialization, a unique key taken at the
    /// same moment) runs `work` again, a few times at most; so `work` sets its results afresh
    /// each time it runs. A lost connection fails the request; the next one reconnects.
    /// On SQLite, `work` may run on another request's thread (the one holding the connection)
    /// while this one waits: it must not depend on thread-local state (read the request's
    /// arrival before Run). What it throws comes out of this call, on this thread.
    engine::Status Run(const std::function<void(Transaction&)>& work);
    /// Runs schema text (several statements) in a transaction of its own.
    engine::Status Exec(const char* sql);
    /// Schema text to run once the store is open: at once when it is, queued (in order) while it
    /// is still opening. Failures are logged.
    void Schema(const char* sql);
    /// Waits until the store is open; the reason when it could not be.
    engine::Status WaitReady();

    StoreKind kind() const { return kind_; }
    /// The schema version the store is at (after the migrations at open).
    int schemaVersion() const { return schemaVersion_; }
    /// The address without secrets, for log lines.
    const std::string& description() const { return description_; }

  private:
    friend class Transaction;
    Database() = default;
    struct Turn;
    engine::Status OpenBackend(const std::string& where, const StoreOptions& options);
    engine::Status RunMigrations();
    engine::Status RunOnPool(const std::function<void(Transaction&)>& work);
    engine::Status RunInTurn(const std::function<void(Transaction&)>& work);
    void TakeTurn(Turn& turn);
    void ServeWaiting();
    store::Connection* Acquire(std::string& error);
    void Release(store::Connection* connection);

    StoreKind kind_ = StoreKind::Sqlite;
    std::string description_;
    int schemaVersion_ = 0;
    int migratedFrom_ = 0;
    int capacity_ = 1;  // connections the pool may hold
    int opening_ = 0;   // connections being made outside the lock
    std::unique_ptr<store::Backend> backend_;
    std::mutex poolMutex_;
    std::condition_variable poolCv_;
    std::vector<std::unique_ptr<store::Connection>> connections_;
    std::vector<store::Connection*> idle_;
    // SQLite's one connection: the transactions waiting for it, run in turn by whichever thread
    // holds it (RunInTurn).
    std::mutex turnMutex_;
    bool storeHeld_ = false;
    std::deque<Turn*> waiting_;

    std::atomic<bool> ready_{false};
    std::mutex readyMutex_;
    std::condition_variable readyCv_;
    std::string openError_;
    std::vector<std::string> pendingSchema_;
    std::thread opener_;
    std::atomic<std::thread::id> openingThread_{};
};

/// Creates an endpoint group's tables (CREATE ... IF NOT EXISTS text) at start, before the first
/// request uses them; a failure is logged, and the group's requests then answer with a server
/// error. The server's own tables are made by its migrations (server/core/Migrations.cpp): a new
/// table belongs there, as a new version.
inline void EnsureTables(Database& db, const char* sql) {
    db.Schema(sql);
}

}  // namespace server
