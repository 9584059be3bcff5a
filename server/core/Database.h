#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/services/common/Result.h"

namespace server {

class Transaction;

/// One prepared statement of the connection, reset and cleared before every use.
class Statement {
  public:
    Statement(sqlite3_stmt* stmt, class Transaction& tx) : stmt_(stmt), tx_(tx) {}
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view value);
    Statement& BindNull(int index);
    /// Steps once: true while there is a row to read; false when done. An error fails the
    /// transaction (it rolls back) and reads as done.
    bool Step();
    /// Steps to the end; false on an error (which fails the transaction).
    bool Run();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

  private:
    bool Check(int rc);
    sqlite3_stmt* stmt_;
    class Transaction& tx_;
};

/// Work inside one transaction: statements come from the connection's cache.
class Transaction {
  public:
    Statement Prepare(const char* sql);
    /// Marks the transaction as failed: it rolls back instead of committing.
    void Fail(std::string reason);
    bool failed() const { return failed_; }
    /// Undoes the transaction's writes without calling it a failure (a refused request).
    void Discard() { discard_ = true; }

  private:
    friend class Database;
    explicit Transaction(class Database& db) : db_(db) {}
    class Database& db_;
    bool failed_ = false;
    bool discard_ = false;
    std::string reason_;
};

/// The server's SQLite store: one connection, one writer at a time (every request runs its
/// transaction under the connection's lock, so a check and the write that depends on it can never
/// interleave with another request's). WAL with synchronous=NORMAL: a crash may lose the last
/// transactions, never corrupt the file.
class Database {
  public:
    /// Opens (creating) the file; ":memory:" or an empty path gives a private in-memory store.
    static engine::Result<std::unique_ptr<Database>> Open(const std::filesystem::path& file);
    /// Opens a store that must exist already (the operator's commands): nothing is created, and a
    /// file that is not a database is refused, not moved aside.
    static engine::Result<std::unique_ptr<Database>> OpenExisting(
        const std::filesystem::path& file);
    /// Opens the file on a thread of its own and returns at once: creating a fresh file costs
    /// tens of milliseconds of disk flushes that a starting game should not wait for. Requests
    /// wait until the store is open; if it cannot be opened they fail with the reason (logged).
    static std::unique_ptr<Database> OpenInBackground(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs `work` in a transaction; commits unless it called Fail or a statement failed.
    engine::Status Run(const std::function<void(Transaction&)>& work);
    /// Runs schema text (several statements) outside any request.
    engine::Status Exec(const char* sql);
    /// Schema text to run once the store is open: at once when it is, queued (in order) while it
    /// is still opening. Failures are logged.
    void Schema(const char* sql);
    /// Waits until the store is open; the reason when it could not be.
    engine::Status WaitReady();

  private:
    friend class Transaction;
    Database() = default;
    engine::Status OpenHandle(const std::string& name, bool existingOnly = false);
    sqlite3_stmt* Cached(const char* sql);
    std::string LastError() const;

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
    std::vector<sqlite3_stmt*> used_;  // prepared in the transaction under way
    bool durable_ = false;             // synchronous=NORMAL is on (from the first request)

    std::atomic<bool> ready_{false};
    std::mutex readyMutex_;
    std::condition_variable readyCv_;
    std::string openError_;
    std::vector<std::string> pendingSchema_;
    std::thread opener_;
};

/// Creates an endpoint group's tables (CREATE ... IF NOT EXISTS text) at start, before the first
/// request uses them; a failure is logged, and the group's requests then answer with a server
/// error.
inline void EnsureTables(Database& db, const char* sql) {
    db.Schema(sql);
}

}  // namespace server
