// The store on PostgreSQL, through libpq: each connection keeps its own prepared statements;
// values travel as text and PostgreSQL infers their types from where they are used.

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "server/core/StoreBackend.h"

namespace server::store {

namespace {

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
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

/// Fills `failure` from a failed result; the message is libpq's, which never holds a password.
void Describe(PGconn* conn, const PGresult* res, Failure& failure) {
    const char* why = res ? PQresultErrorMessage(res) : nullptr;
    failure.message = why && *why ? why : PQerrorMessage(conn);
    while (!failure.message.empty() &&
           (failure.message.back() == '\n' || failure.message.back() == ' '))
        failure.message.pop_back();
    const std::string state = SqlState(res);
    // 40001 serialization failure, 40P01 deadlock, 23505 a unique key another transaction took
    // between this one's check and its write: running the work again sees the other's rows.
    failure.retry = state == "40001" || state == "40P01" || state == "23505";
    failure.lost = PQstatus(conn) == CONNECTION_BAD;
}

struct Result {
    PGresult* res = nullptr;
    ~Result() { PQclear(res); }
    bool ok() const {
        const auto s = PQresultStatus(res);
        return res && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
};

class PgCursor final : public Cursor {
  public:
    PgCursor(PGconn*& conn, std::string name, int params)
        : conn_(conn),
          name_(std::move(name)),
          values_(static_cast<std::size_t>(params)),
          isNull_(static_cast<std::size_t>(params), true) {}
    ~PgCursor() override { PQclear(result_); }

    void Reset() override {
        PQclear(result_);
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

    int Step(Failure& failure) override {
        if (!result_) {
            std::vector<const char*> params(values_.size());
            for (std::size_t i = 0; i < values_.size(); ++i)
                params[i] = isNull_[i] ? nullptr : values_[i].c_str();
            result_ = PQexecPrepared(conn_, name_.c_str(), static_cast<int>(params.size()),
                                     params.data(), nullptr, nullptr, 0);
            const auto s = PQresultStatus(result_);
            if (!result_ || (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)) {
                Describe(conn_, result_, failure);
                return -1;
            }
        }
        if (PQresultStatus(result_) != PGRES_TUPLES_OK) return 0;
        return ++row_ < PQntuples(result_) ? 1 : 0;
    }

    std::int64_t Int(int column) const override {
        if (!HasValue(column)) return 0;
        const char* v = PQgetvalue(result_, row_, column);
        if (*v == 't') return 1;  // a boolean
        return std::strtoll(v, nullptr, 10);
    }
    std::string Text(int column) const override {
        if (!HasValue(column)) return {};
        return std::string(PQgetvalue(result_, row_, column),
                           static_cast<std::size_t>(PQgetlength(result_, row_, column)));
    }
    bool IsNull(int column) const override { return !HasValue(column); }

  private:
    void Set(int index, std::string value) {
        if (index < 1 || static_cast<std::size_t>(index) > values_.size()) return;
        values_[static_cast<std::size_t>(index - 1)] = std::move(value);
        isNull_[static_cast<std::size_t>(index - 1)] = false;
    }
    bool HasValue(int column) const {
        return result_ && row_ >= 0 && row_ < PQntuples(result_) && column >= 0 &&
               column < PQnfields(result_) && !PQgetisnull(result_, row_, column);
    }

    PGconn*& conn_;
    std::string name_;
    std::vector<std::string> values_;
    std::vector<bool> isNull_;
    PGresult* result_ = nullptr;
    int row_ = -1;
};

void Quiet(void*, const char*) {
    // Notices ("relation … already exists, skipping") are not errors; the store's errors reach
    // the log through the request that met them.
}

PGconn* ConnectTo(const std::string& conninfo, std::string& error) {
    // The caller's address comes last: whatever it sets wins over these defaults.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {kConnectTimeout, "eggidle-server", conninfo.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    return conn;
}

class PgConnection final : public Connection {
  public:
    PgConnection(PGconn* conn, std::string conninfo)
        : conn_(conn), conninfo_(std::move(conninfo)) {}
    ~PgConnection() override {
        cache_.clear();
        if (conn_) PQfinish(conn_);
    }

    Cursor* Prepare(const char* sql, Failure& failure) override {
        if (!conn_) {
            failure.message = "no connection to the database";
            failure.lost = true;
            return nullptr;
        }
        auto it = cache_.find(std::string_view(sql));
        if (it == cache_.end()) {
            int params = 0;
            const std::string text = Numbered(sql, params);
            const std::string name = "s" + std::to_string(cache_.size() + 1);
            Result prepared{PQprepare(conn_, name.c_str(), text.c_str(), params, nullptr)};
            if (!prepared.ok()) {
                Describe(conn_, prepared.res, failure);
                failure.message = "cannot prepare: " + failure.message;
                return nullptr;
            }
            it = cache_.emplace(sql, std::make_unique<PgCursor>(conn_, name, params)).first;
        }
        it->second->Reset();
        return it->second.get();
    }

    bool Exec(const std::string& sql, Failure& failure) override { return Simple(sql, failure); }
    bool Begin(Failure& failure) override { return Simple("BEGIN", failure); }
    bool Commit(Failure& failure) override {
        if (Simple("COMMIT", failure)) return true;
        failure.message = "cannot commit: " + failure.message;
        return false;
    }
    void Rollback() override {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    }
    void EndStatements() override {
        // Results are read whole: nothing stays open on the server between transactions.
    }
    bool Healthy() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

    bool Reconnect(std::string& error) override {
        cache_.clear();  // prepared statements died with the old session
        if (conn_) PQfinish(conn_);
        conn_ = ConnectTo(conninfo_, error);
        return conn_ != nullptr;
    }

  private:
    bool Simple(const std::string& sql, Failure& failure) {
        if (!conn_) {
            failure.message = "no connection to the database";
            failure.lost = true;
            return false;
        }
        Result r{PQexec(conn_, sql.c_str())};
        if (r.ok()) return true;
        Describe(conn_, r.res, failure);
        return false;
    }

    PGconn* conn_;
    std::string conninfo_;
    std::map<std::string, std::unique_ptr<PgCursor>, std::less<>> cache_;
};

class PostgresDatabase final : public Backend {
  public:
    explicit PostgresDatabase(std::string conninfo) : conninfo_(std::move(conninfo)) {}

    engine::Result<std::unique_ptr<Connection>> Connect() override {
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
    char* err = nullptr;
    PQconninfoOption* options = PQconninfoParse(std::string(where).c_str(), &err);
    if (!options) {
        // The parser's message may quote the address, password and all: not repeated here.
        PQfreemem(err);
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
    PQconninfoFree(options);
    std::string out = "PostgreSQL database " + (db.empty() ? std::string("(default)") : db);
    out += " on " + (host.empty() ? std::string("the local socket") : host);
    if (!port.empty()) out += ":" + port;
    if (!user.empty()) out += " as " + user;
    return out;
}

}  // namespace server
