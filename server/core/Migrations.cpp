#include "server/core/Migrations.h"

namespace server {

namespace {

// Version 1 is the schema the server made before it kept versions: IF NOT EXISTS, so a store of
// those days keeps every row and only gains the version table. `"user"` is quoted: PostgreSQL
// reserves the word.
constexpr const char* kFirstTables = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    udid TEXT NOT NULL UNIQUE,
    token_hash TEXT,
    coins INTEGER NOT NULL,
    chips INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_login INTEGER NOT NULL,
    bundle_version INTEGER NOT NULL DEFAULT 0,
    max_egg_lv INTEGER NOT NULL DEFAULT 1,
    progress TEXT NOT NULL DEFAULT '',
    smash_count INTEGER NOT NULL DEFAULT 0,
    new_user_used INTEGER NOT NULL DEFAULT 0,
    phone TEXT UNIQUE);
CREATE INDEX IF NOT EXISTS accounts_token ON accounts(token_hash);
CREATE TABLE IF NOT EXISTS daily_counts(
    user_id INTEGER NOT NULL,
    kind TEXT NOT NULL,
    day TEXT NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY(user_id, kind, day));
CREATE TABLE IF NOT EXISTS applications(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    rule_id INTEGER NOT NULL,
    freeze_amount INTEGER NOT NULL,
    out_amount TEXT NOT NULL,
    out_type INTEGER NOT NULL,
    name TEXT NOT NULL,
    account TEXT NOT NULL,
    holder TEXT NOT NULL,
    status INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS applications_user ON applications(user_id, created_at);
CREATE TABLE IF NOT EXISTS verify_codes(
    phone TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    code_hash TEXT NOT NULL,
    sent_at INTEGER NOT NULL,
    PRIMARY KEY(phone, user_id));
CREATE TABLE IF NOT EXISTS wechat(
    unionid TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL UNIQUE,
    open_id TEXT NOT NULL,
    nickname TEXT NOT NULL,
    headimgurl TEXT NOT NULL,
    sex INTEGER NOT NULL,
    province TEXT NOT NULL,
    city TEXT NOT NULL,
    country TEXT NOT NULL,
    bound_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ip_records(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    url TEXT NOT NULL,
    info TEXT NOT NULL,
    at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_reports(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL,
    fields TEXT NOT NULL,
    at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS wx_codes(
    hash TEXT PRIMARY KEY,
    appid TEXT NOT NULL,
    "user" TEXT NOT NULL,
    issued_at INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS wx_tokens(
    hash TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    appid TEXT NOT NULL,
    "user" TEXT NOT NULL,
    expires_at INTEGER NOT NULL);
)sql";

// The IP report keeps the newest 20 of an account: found by account, not by a scan of all.
constexpr const char* kIpRecordsByAccount = R"sql(
CREATE INDEX IF NOT EXISTS ip_records_user ON ip_records(user_id, id);
)sql";

// The operator console: who may sign in, the audit log of what every operator did, and the
// lookups of its pages on the game's tables. Audit ids are MAX + 1 in the writing transaction;
// two at once on PostgreSQL meet on the key, and the later one runs again (Database::Run).
constexpr const char* kConsole = R"sql(
CREATE TABLE IF NOT EXISTS console_operators(
    name TEXT PRIMARY KEY,
    password_hash TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    last_sign_in BIGINT NOT NULL DEFAULT 0,
    failures INTEGER NOT NULL DEFAULT 0,
    locked_until BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS console_audit(
    id BIGINT PRIMARY KEY,
    at BIGINT NOT NULL,
    who TEXT NOT NULL,
    address TEXT NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    detail TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS console_applications_status ON applications(status, created_at);
CREATE INDEX IF NOT EXISTS console_applications_created ON applications(created_at);
CREATE INDEX IF NOT EXISTS console_applications_settled ON applications(status, updated_at);
CREATE INDEX IF NOT EXISTS console_analytics_at ON analytics_reports(at);
CREATE INDEX IF NOT EXISTS console_daily_counts_kind ON daily_counts(kind, day, count);
CREATE INDEX IF NOT EXISTS console_accounts_created ON accounts(created_at);
)sql";

// Cash operations applied once: each account's operation keys with their first answers (kept a
// day; server/cash/Replay.cpp reads and writes them), and the arrival of the login whose token
// is current (a login that arrived earlier never replaces it).
constexpr const char* kAppliedOnce = R"sql(
CREATE TABLE IF NOT EXISTS replay_answers(
    user_id INTEGER NOT NULL,
    op_key TEXT NOT NULL,
    request_hash TEXT NOT NULL,
    answer TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY(user_id, op_key));
CREATE INDEX IF NOT EXISTS replay_answers_age ON replay_answers(created_at);
CREATE TABLE IF NOT EXISTS token_order(
    user_id INTEGER PRIMARY KEY,
    arrived_ms INTEGER NOT NULL);
)sql";

constexpr Migration kMigrations[] = {
    {1, "the first tables", kFirstTables},
    {2, "IP reports found by account", kIpRecordsByAccount},
    {3, "the operator console", kConsole},
    {4, "cash operations applied once", kAppliedOnce},
};

}  // namespace

std::span<const Migration> Migrations() {
    return kMigrations;
}

int NewestSchemaVersion() {
    return kMigrations[std::size(kMigrations) - 1].version;
}

}  // namespace server
