// The store on PostgreSQL, through libpq: each connection keeps its own prepared statements;
// values travel as text and PostgreSQL infers their types from where they are used. A
// transaction's messages travel in as few round trips as its reads allow (PgConnection).

#include <libpq-fe.h>
#include <poll.h>

#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "server/core/PqLibrary.h"
#include "server/core/StoreBackend.h"

namespace server::store {

namespace {

/// libpq, once loaded. Everything below runs on a connection or a result made through it, after
/// PostgresDatabase::Connect found the library there; DescribeStore checks for itself.
const PqApi& Lib() {
    return *Pq();
}

/// Seconds a connection attempt may take: a database that does not answer fails the request,
/// it does not hold a request thread for minutes.
constexpr const char* kConnectTimeout = "5";
/// Key of the advisory lock that orders the migrations of processes starting at once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(2501202701)";

bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/// `?` placeholders as PostgreSQL's `$1, $2, …`, outside quoted texts and names; the count.
std::string Numbered(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    char quote = 0;
    count = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$' + std::to_string(++count);
            continue;
        }
        out += c;
    }
    return out;
}

/// Replaces a whole word (not part of a longer name), outside quotes.
std::string ReplaceWord(std::string_view sql, std::string_view word, std::string_view with) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (sql.compare(i, word.size(), word) == 0 && (i == 0 || !IsWordChar(sql[i - 1])) &&
                   (i + word.size() >= sql.size() || !IsWordChar(sql[i + word.size()]))) {
            out += with;
            i += word.size();
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string SqlState(const PGresult* res) {
    const char* state = res ? Lib().resultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

/// Fills `failure` from a failed result; the message is libpq's, which never holds a password.
void Describe(PGconn* conn, const PGresult* res, Failure& failure) {
    const char* why = res ? Lib().resultErrorMessage(res) : nullptr;
    failure.message = why && *why ? why : Lib().errorMessage(conn);
    while (!failure.message.empty() &&
           (failure.message.back() == '\n' || failure.message.back() == ' '))
        failure.message.pop_back();
    const std::string state = SqlState(res);
    // 40001 serialization failure, 40P01 deadlock, 23505 a unique key another transaction took
    // between this one's check and its write: running the work again sees the other's rows.
    failure.retry = state == "40001" || state == "40P01" || state == "23505";
    failure.lost = Lib().status(conn) == CONNECTION_BAD;
}

struct Result {
    PGresult* res = nullptr;
    ~Result() { Lib().clear(res); }
    bool ok() const {
        const auto s = Lib().resultStatus(res);
        return res && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
};

void Quiet(void*, const char*) {
    // Notices ("relation … already exists, skipping") are not errors; the store's errors reach
    // the log through the request that met them.
}

PGconn* ConnectTo(const std::string& conninfo, std::string& error) {
    // The caller's address comes last: whatever it sets wins over these defaults.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeout, "eggidle-server", conninfo.c_str(), nullptr};
    PGconn* conn = Lib().connectdbParams(keys, values, 1);
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    if (Lib().status(conn) != CONNECTION_OK) {
        error = Lib().errorMessage(conn);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        Lib().finish(conn);
        return nullptr;
    }
    Lib().setNoticeProcessor(conn, Quiet, nullptr);
    return conn;
}

class PgConnection;

class PgCursor final : public Cursor {
  public:
    PgCursor(PgConnection& owner, std::string name, std::string text, int params)
        : owner_(owner),
          name_(std::move(name)),
          text_(std::move(text)),
          values_(static_cast<std::size_t>(params)),
          isNull_(static_cast<std::size_t>(params), true) {}
    ~PgCursor() override { Lib().clear(result_); }

    void Reset() override {
        Lib().clear(result_);
        result_ = nullptr;
        row_ = -1;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            values_[i].clear();
            isNull_[i] = true;
        }
    }
    void Bind(int index, std::int64_t value) override { Set(index, std::to_string(value)); }
    void Bind(int index, std::string_view value) override { Set(index, std::string(value)); }
    void BindNull(int index) override {
        if (index >= 1 && static_cast<std::size_t>(index) <= values_.size())
            isNull_[static_cast<std::size_t>(index - 1)] = true;
    }

    int Step(Failure& failure) override;
    bool Send(Failure& failure) override;

    std::int64_t Int(int column) const override {
        if (!HasValue(column)) return 0;
        const char* v = Lib().getvalue(result_, row_, column);
        if (*v == 't') return 1;  // a boolean
        return std::strtoll(v, nullptr, 10);
    }
    std::string Text(int column) const override {
        if (!HasValue(column)) return {};
        return std::string(Lib().getvalue(result_, row_, column),
                           static_cast<std::size_t>(Lib().getlength(result_, row_, column)));
    }
    bool IsNull(int column) const override { return !HasValue(column); }

  private:
    friend class PgConnection;
    void Set(int index, std::string value) {
        if (index < 1 || static_cast<std::size_t>(index) > values_.size()) return;
        values_[static_cast<std::size_t>(index - 1)] = std::move(value);
        isNull_[static_cast<std::size_t>(index - 1)] = false;
    }
    bool HasValue(int column) const {
        return result_ && row_ >= 0 && row_ < Lib().ntuples(result_) && column >= 0 &&
               column < Lib().nfields(result_) && !Lib().getisnull(result_, row_, column);
    }

    PgConnection& owner_;
    std::string name_;
    std::string text_;  // with $n placeholders
    std::vector<std::string> values_;
    std::vector<bool> isNull_;
    PGresult* result_ = nullptr;
    int row_ = -1;
    /// The session knows the statement, or its preparation is on its way (its failure clears
    /// this, so that the next use prepares it again).
    bool prepared_ = false;
};

/// A connection in libpq's pipeline mode while a transaction runs: what needs no answer yet
/// (BEGIN, a statement's preparation, a statement run for its effect alone) is queued, and goes
/// to the server with the next statement whose rows are read, or with the COMMIT, in one round
/// trip. A purchase is three round trips so, not seven: on a busy machine each one costs a
/// switch to the database's process and back. What must stay true: the server runs everything
/// in the order it was queued, an error makes it skip the rest up to the sync (so a queued
/// COMMIT never commits past a failed statement), and whatever failed first is what the
/// transaction reports.
class PgConnection final : public Connection {
  public:
    PgConnection(PGconn* conn, std::string conninfo)
        : conn_(conn), conninfo_(std::move(conninfo)) {}
    ~PgConnection() override {
        cache_.clear();
        if (conn_) Lib().finish(conn_);
    }

    Cursor* Prepare(const char* sql, Failure& failure) override {
        if (!conn_) return NoConnection(failure), nullptr;
        auto it = cache_.find(std::string_view(sql));
        if (it == cache_.end()) {
            int params = 0;
            std::string text = Numbered(sql, params);
            std::string name = "s" + std::to_string(cache_.size() + 1);
            it = cache_
                     .emplace(sql, std::make_unique<PgCursor>(*this, std::move(name),
                                                              std::move(text), params))
                     .first;
        }
        PgCursor& cursor = *it->second;
        if (!cursor.prepared_) {
            if (!Pipelined(failure) ||
                !Lib().sendPrepare(conn_, cursor.name_.c_str(), cursor.text_.c_str(),
                                   static_cast<int>(cursor.values_.size()), nullptr))
                return SendFailed(failure), nullptr;
            cursor.prepared_ = true;
            pending_.push_back({Pending::Kind::Prepare, &cursor});
        }
        cursor.Reset();
        return &cursor;
    }

    /// Queues the cursor's statement; with `wait`, sends the queue and reads its rows.
    bool Execute(PgCursor& cursor, bool wait, Failure& failure) {
        std::vector<const char*> params(cursor.values_.size());
        for (std::size_t i = 0; i < params.size(); ++i)
            params[i] = cursor.isNull_[i] ? nullptr : cursor.values_[i].c_str();
        if (!Pipelined(failure) ||
            !Lib().sendQueryPrepared(conn_, cursor.name_.c_str(), static_cast<int>(params.size()),
                                     params.data(), nullptr, nullptr, 0))
            return SendFailed(failure);
        pending_.push_back({wait ? Pending::Kind::Rows : Pending::Kind::Effect, &cursor});
        return !wait || Sync(failure);
    }

    bool Exec(const std::string& sql, Failure& failure) override {
        // Schema text holds several statements, which the pipeline does not take.
        if (!Sync(failure)) return false;
        return Simple(sql, failure);
    }
    bool Begin(Failure& failure) override {
        if (!conn_) return NoConnection(failure);
        // A connection the database closed while it sat in the pool (a restart, an
        // administrator) has something to read: the server's farewell, or the end of the
        // stream. It is made again before the transaction starts, as a BEGIN that met the
        // closed connection would have found.
        pollfd idle{Lib().socket(conn_), POLLIN, 0};
        if (idle.fd < 0 || poll(&idle, 1, 0) != 0) {
            failure.message = "the database closed the connection";
            failure.lost = true;
            return false;
        }
        if (!Command("BEGIN", failure)) return false;
        beginQueued_ = true;
        return true;
    }
    bool Commit(Failure& failure) override {
        if (Command("COMMIT", failure) && Sync(failure)) return true;
        failure.message = "cannot commit: " + failure.message;
        EndFailedTransaction();
        return false;
    }
    void Rollback() override {
        Failure ignored;
        if (Command("ROLLBACK", ignored)) Sync(ignored);
        // A ROLLBACK queued behind a failed statement was skipped with it.
        EndFailedTransaction();
    }
    void EndStatements() override {
        // Results are read whole: nothing stays open on the server between transactions.
    }
    bool Healthy() const override { return conn_ && Lib().status(conn_) == CONNECTION_OK; }

    bool Reconnect(std::string& error) override {
        pending_.clear();
        beginQueued_ = commitQueued_ = false;
        cache_.clear();  // prepared statements died with the old session
        if (conn_) Lib().finish(conn_);
        conn_ = ConnectTo(conninfo_, error);
        return conn_ != nullptr;
    }

  private:
    struct Pending {
        /// Prepare: a statement's preparation; Effect: a statement run for its effect; Rows: a
        /// statement whose rows its cursor keeps; Command: BEGIN, COMMIT, ROLLBACK.
        enum class Kind { Prepare, Effect, Rows, Command } kind;
        PgCursor* cursor = nullptr;
    };

    bool NoConnection(Failure& failure) {
        failure.message = "no connection to the database";
        failure.lost = true;
        return false;
    }

    bool Pipelined(Failure& failure) {
        if (!conn_) return NoConnection(failure);
        if (Lib().pipelineStatus(conn_) == PQ_PIPELINE_OFF && Lib().enterPipelineMode(conn_) != 1) {
            Describe(conn_, nullptr, failure);
            return false;
        }
        return true;
    }

    /// A message could not be queued: whatever was queued before is read and dropped, so the
    /// connection is left without a pipeline (or found lost).
    bool SendFailed(Failure& failure) {
        Describe(conn_, nullptr, failure);
        Failure ignored;
        Sync(ignored);
        return false;
    }

    bool Command(const char* sql, Failure& failure) {
        if (!Pipelined(failure) ||
            !Lib().sendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
            return SendFailed(failure);
        pending_.push_back({Pending::Kind::Command, nullptr});
        if (std::string_view(sql) == "COMMIT") commitQueued_ = true;
        return true;
    }

    /// Sends the queue and reads every answer in it; false with the first failure when one
    /// failed (the server then skipped the rest). Leaves the connection out of pipeline mode.
    bool Sync(Failure& failure) {
        if (pending_.empty()) return true;
        const bool withBegin = beginQueued_, withCommit = commitQueued_;
        beginQueued_ = commitQueued_ = false;
        std::vector<Pending> queue;
        queue.swap(pending_);
        bool failed = false;
        bool lost = Lib().pipelineSync(conn_) != 1;
        for (const Pending& item : queue) {
            PGresult* res = nullptr;
            if (!lost)
                while (PGresult* next = Lib().getResult(conn_)) {
                    if (res)
                        Lib().clear(next);  // one statement gives one result
                    else
                        res = next;
                }
            const auto status = res ? Lib().resultStatus(res) : PGRES_FATAL_ERROR;
            const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (!ok && item.kind == Pending::Kind::Prepare) item.cursor->prepared_ = false;
            if (!ok && !failed && status != PGRES_PIPELINE_ABORTED) {
                failed = true;
                Describe(conn_, res, failure);
                if (item.kind == Pending::Kind::Prepare)
                    failure.message = "cannot prepare: " + failure.message;
            }
            if (item.kind == Pending::Kind::Rows && ok) {
                item.cursor->result_ = res;  // its cursor reads the rows and frees them
                res = nullptr;
            }
            Lib().clear(res);
            if (Lib().status(conn_) == CONNECTION_BAD) lost = true;
        }
        if (lost) {
            if (!failed) Describe(conn_, nullptr, failure);
            failure.lost = true;
            // Lost before anything but this first batch reached the database, and no COMMIT
            // among it: nothing of the transaction can have been applied, so it may run again
            // on a new connection, as it would have after a BEGIN that met the lost one.
            failure.retry = withBegin && !withCommit;
            return false;
        }
        if (PGresult* sync = Lib().getResult(conn_)) Lib().clear(sync);  // PGRES_PIPELINE_SYNC
        Lib().exitPipelineMode(conn_);
        if (!failed) return true;
        failure.lost = Lib().status(conn_) == CONNECTION_BAD;
        return false;
    }

    /// After a failed COMMIT or ROLLBACK: the session leaves the transaction it may still be in.
    void EndFailedTransaction() {
        if (!conn_ || Lib().status(conn_) != CONNECTION_OK) return;
        pending_.clear();
        if (Lib().pipelineStatus(conn_) != PQ_PIPELINE_OFF) return;
        if (Lib().transactionStatus(conn_) != PQTRANS_IDLE)
            Lib().clear(Lib().exec(conn_, "ROLLBACK"));
    }

    bool Simple(const std::string& sql, Failure& failure) {
        if (!conn_) return NoConnection(failure);
        Result r{Lib().exec(conn_, sql.c_str())};
        if (r.ok()) return true;
        Describe(conn_, r.res, failure);
        return false;
    }

    PGconn* conn_;
    std::string conninfo_;
    std::map<std::string, std::unique_ptr<PgCursor>, std::less<>> cache_;
    std::vector<Pending> pending_;
    bool beginQueued_ = false;   // the queue holds the transaction's BEGIN
    bool commitQueued_ = false;  // ... and its COMMIT
};

int PgCursor::Step(Failure& failure) {
    if (!result_ && !owner_.Execute(*this, true, failure)) return -1;
    if (Lib().resultStatus(result_) != PGRES_TUPLES_OK) return 0;
    return ++row_ < Lib().ntuples(result_) ? 1 : 0;
}

bool PgCursor::Send(Failure& failure) {
    if (result_) return true;  // ran already, and its rows were read whole
    return owner_.Execute(*this, false, failure);
}

class PostgresDatabase final : public Backend {
  public:
    explicit PostgresDatabase(std::string conninfo) : conninfo_(std::move(conninfo)) {}

    engine::Result<std::unique_ptr<Connection>> Connect() override {
        if (!Pq()) return engine::Error{"cannot use a PostgreSQL store: " + PqError()};
        std::string error;
        PGconn* conn = ConnectTo(conninfo_, error);
        if (!conn)
            return engine::Error{"cannot connect to " + DescribeStore(conninfo_) + ": " + error};
        return std::unique_ptr<Connection>(new PgConnection(conn, conninfo_));
    }

    std::string Dialect(std::string_view sql) const override {
        // SQLite's INTEGER is 64 bits; PostgreSQL's BIGINT is. Row ids count up by themselves.
        const std::string ids = ReplaceWord(sql, "INTEGER PRIMARY KEY AUTOINCREMENT",
                                            "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        return ReplaceWord(ids, "INTEGER", "BIGINT");
    }

    const char* MigrationLock() const override { return kMigrationLock; }

  private:
    std::string conninfo_;
};

}  // namespace

std::unique_ptr<Backend> PostgresBackend(std::string conninfo) {
    return std::make_unique<PostgresDatabase>(std::move(conninfo));
}

}  // namespace server::store

namespace server {

bool IsPostgresAddress(std::string_view where) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) return true;
    // A connection string starts with one of libpq's keywords and '='.
    const auto eq = where.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view key = where.substr(0, eq);
    while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    static constexpr std::string_view kKeywords[] = {
        "host",    "hostaddr", "port",    "dbname",          "user",
        "service", "passfile", "sslmode", "connect_timeout", "application_name",
        "options", "password"};
    for (auto k : kKeywords)
        if (key == k) return true;
    return false;
}

std::string DescribeStore(std::string_view where) {
    if (!IsPostgresAddress(where)) return std::string(where);
    if (!store::Pq()) return "PostgreSQL (the address is not read: " + store::PqError() + ")";
    const store::PqApi& pq = *store::Pq();
    char* err = nullptr;
    PQconninfoOption* options = pq.conninfoParse(std::string(where).c_str(), &err);
    if (!options) {
        // The parser's message may quote the address, password and all: not repeated here.
        pq.freemem(err);
        return "PostgreSQL (an address that does not parse)";
    }
    std::string db, host, port, user;
    for (auto* o = options; o->keyword; ++o) {
        const std::string key = o->keyword;
        const char* v = o->val && *o->val ? o->val : (o->envvar ? std::getenv(o->envvar) : nullptr);
        if (!v || !*v) continue;
        if (key == "dbname") db = v;
        if (key == "host") host = v;
        if (key == "port") port = v;
        if (key == "user") user = v;
    }
    pq.conninfoFree(options);
    std::string out = "PostgreSQL database " + (db.empty() ? std::string("(default)") : db);
    out += " on " + (host.empty() ? std::string("the local socket") : host);
    if (!port.empty()) out += ":" + port;
    if (!user.empty()) out += " as " + user;
    return out;
}

}  // namespace server
