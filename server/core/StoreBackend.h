#pragma once

// What the two store engines (SQLite, PostgreSQL) provide to Database; nothing outside
// server/core uses these.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/common/Result.h"
#include "server/core/Database.h"

namespace server::store {

/// Why a statement failed, and what may be done about it.
struct Failure {
    std::string message;
    /// Another transaction got in the way (deadlock, serialization failure, a unique key taken
    /// at the same moment): the whole transaction may run again.
    bool retry = false;
    /// The connection is gone: nothing more can run on it until it reconnects.
    bool lost = false;
};

/// A prepared statement of one connection. Bound and read between Reset calls.
class Cursor {
  public:
    virtual ~Cursor() = default;
    /// Forgets the bindings and any result (before each use).
    virtual void Reset() = 0;
    virtual void Bind(int index, std::int64_t value) = 0;
    virtual void Bind(int index, std::string_view value) = 0;
    virtual void BindNull(int index) = 0;
    /// 1: a row to read; 0: done; -1: failed (`failure` says why).
    virtual int Step(Failure& failure) = 0;
    /// Runs the statement for its effect alone (its rows, if any, are not read). A backend may
    /// send it and go on without waiting: its failure then fails the next statement that waits,
    /// or the commit. Statements of one transaction always run in the order they were sent.
    virtual bool Send(Failure& failure) {
        int rc = 0;
        while ((rc = Step(failure)) > 0) {
        }
        return rc == 0;
    }
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};

/// One connection to the store; used by one transaction at a time.
class Connection {
  public:
    virtual ~Connection() = default;
    /// The connection's statement for `sql` (prepared once, then cached), reset; null on
    /// failure.
    virtual Cursor* Prepare(const char* sql, Failure& failure) = 0;
    /// Schema text (several statements), already in the backend's dialect.
    virtual bool Exec(const std::string& sql, Failure& failure) = 0;
    virtual bool Begin(Failure& failure) = 0;
    virtual bool Commit(Failure& failure) = 0;
    virtual void Rollback() = 0;
    /// Ends every statement the transaction used (no read snapshot outlives it).
    virtual void EndStatements() = 0;
    /// The schema is in place: the connection may turn on what it kept off while making it.
    virtual void SchemaReady() {}
    /// False once the connection is lost; Reconnect then tries again.
    virtual bool Healthy() const = 0;
    virtual bool Reconnect(std::string& error) = 0;
};

/// Makes connections to one store.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual engine::Result<std::unique_ptr<Connection>> Connect() = 0;
    /// Schema text in the backend's dialect.
    virtual std::string Dialect(std::string_view sql) const = 0;
    /// Statements run by Migrate before it reads the schema version, inside its transaction:
    /// several processes starting on one store at once migrate it one after another.
    virtual const char* MigrationLock() const = 0;
};

std::unique_ptr<Backend> SqliteBackend(std::string file, bool existingOnly,
                                       bool refuseSymlink = false);
std::unique_ptr<Backend> PostgresBackend(std::string conninfo);

}  // namespace server::store
