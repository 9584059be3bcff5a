#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/Result.h"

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
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs `work` in a transaction; commits unless it called Fail or a statement failed.
    engine::Status Run(const std::function<void(Transaction&)>& work);
    /// Runs schema text (several statements) outside any request.
    engine::Status Exec(const char* sql);

  private:
    friend class Transaction;
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3_stmt* Cached(const char* sql);
    std::string LastError() const;

    sqlite3* db_;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

/// Creates an endpoint group's tables (CREATE ... IF NOT EXISTS text) at start; a failure is
/// logged, and the group's requests then answer with a server error.
void EnsureTables(Database& db, const char* sql);

}  // namespace server
