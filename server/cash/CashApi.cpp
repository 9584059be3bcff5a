#include "server/cash/CashApi.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <limits>

#include "engine/services/common/ServiceLog.h"
#include "engine/services/crypto/Crypto.h"
#include "server/cash/Codes.h"
#include "server/cash/Replay.h"

namespace server::cash {

namespace {

constexpr std::int64_t kDefaultWindowSeconds = 300;
/// An operation is not applied when it would start later than this after its request arrived:
/// well inside the game's 30 s time-out, so the game never gives up on an operation that then
/// happens.
constexpr std::int64_t kDefaultDeadlineMs = 20000;
constexpr std::int64_t kLongestDeadlineMs = 25000;
/// The user ids a device the store does not know may have signed its login with: the id it kept
/// from a store that was lost (made again from id 1 on).
constexpr std::int64_t kKeptIdsTried = 4096;

/// A timestamp field: decimal digits only, at most 12 of them (well past the year 9999).
std::optional<std::int64_t> ParseTimestamp(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts a leading minus and stops quietly at the first non-digit, hence the tests
    // for the end position and the sign: "12a" and "-5" are both refused.
    if (ec != std::errc() || p != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

/// A signature as sent (hexadecimal digits in either case) against the expected lowercase one.
bool SameSignature(std::string sent, const std::string& expected) {
    std::transform(sent.begin(), sent.end(), sent.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return engine::crypto::SameSecret(sent, expected);
}

/// `tokenHash`: TokenHash of the request's token, empty when none was sent.
std::optional<std::int64_t> UserOfToken(Transaction& tx, const std::string& tokenHash) {
    if (tokenHash.empty()) return std::nullopt;
    // Locked for the rest of the request: one account's requests, from however many server
    // processes, run one after another, so a check (a daily limit, a one-time rule) and the write
    // that depends on it never interleave with another request of the same account.
    auto st = tx.Prepare("SELECT user_id FROM accounts WHERE token_hash = ? FOR UPDATE");
    st.Bind(1, tokenHash);
    if (!st.Step()) return std::nullopt;
    return st.Int(0);
}

std::optional<std::int64_t> UserOfDevice(Transaction& tx, const std::string& udid) {
    auto st = tx.Prepare("SELECT user_id FROM accounts WHERE udid = ?");
    st.Bind(1, udid);
    if (!st.Step()) return std::nullopt;
    return st.Int(0);
}

std::string Envelope(const CashAnswer& answer) {
    return engine::json::Dump(engine::json::Value{
        {"code", answer.code}, {"message", answer.message}, {"data", answer.data}});
}

void AnswerText(httplib::Response& res, std::string envelope) {
    res.status = 200;
    res.set_content(std::move(envelope), "application/json; charset=utf-8");
}

void Answer(httplib::Response& res, const CashAnswer& answer) {
    AnswerText(res, Envelope(answer));
}

/// The "Idempotency-Key" of a request: absent, or 1..128 visible ASCII characters. Nothing
/// else: the key is stored, and a key that is not text is a client's fault worth refusing.
constexpr std::size_t kMaxKeyBytes = 128;
bool IsWellFormedKey(const std::string& key) {
    return !key.empty() && key.size() <= kMaxKeyBytes &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return c > 32 && c < 127; });
}

}  // namespace

engine::json::Value BalanceJson(const Balance& balance) {
    return engine::json::Value{{"chips", balance.chips}, {"coins", balance.coins}};
}

// Accepts the ways a client may write a whole number: 3, 3.0 and "3" give 3. A missing member,
// 3.5, "3x" and an empty string give nothing, which callers replace with a default or refuse.
std::optional<std::int64_t> CashCall::Int(const char* name) const {
    auto it = body.find(name);
    if (it == body.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d > -1e15 && d < 1e15)
            return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (!s.empty() && ec == std::errc() && p == s.data() + s.size()) return v;
    }
    return std::nullopt;
}

// Strings only: a number is not converted. A missing member gives nothing, while an empty string
// comes back as an empty string, so callers test for both where it matters.
std::optional<std::string> CashCall::Text(const char* name) const {
    auto it = body.find(name);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

CashProtocol::CashProtocol(ServerContext& context) {
    auto keys = CashKeys::FromSettings(context.settings());
    // LocalServer::Start refuses to start without usable keys, so this holds.
    if (keys) keys_ = *keys;
    auto cipher = BodyCipher::Create(keys_.key.size() == 16 && keys_.iv.size() == 16
                                         ? keys_
                                         : CashKeys{"0000000000000000", "0000000000000000", "-"});
    cipher_ = *cipher;
    window_ = context.Int("localServer.timestampWindowSeconds", kDefaultWindowSeconds);
    if (window_ < 1) window_ = kDefaultWindowSeconds;
    deadlineMs_ = std::clamp<std::int64_t>(
        context.Int("localServer.operationDeadlineMs", kDefaultDeadlineMs), 1, kLongestDeadlineMs);
}

std::string Sha256Hex(std::string_view text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return engine::crypto::HexEncode(std::span<const std::uint8_t>(md, len));
}

std::string TokenHash(std::string_view token) {
    return Sha256Hex(token);
}

// Day key for the counters, in the machine's time zone. localtime_r fills the caller's own struct,
// which matters because requests run on several threads.
std::string LocalDay(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 print as 2025-01.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// Same conversion as LocalDay but in UTC and with the time: 0 gives "1970-01-01 00:00:00".
std::string UtcText(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

void AddCashOperation(Router& router, ServerContext& context, const std::string& path,
                      CashHandler handler, Access access, Effect effect) {
    CashProtocol& protocol = context.Shared<CashProtocol>();
    ReplayMemory& memory = context.Shared<ReplayMemory>();
    router.Post(kCashBase + path, [&context, &protocol, &memory, path, handler = std::move(handler),
                                   access,
                                   effect](const httplib::Request& req, httplib::Response& res) {
        const std::int64_t now = context.NowSeconds();
        if (!req.has_param("data") || !req.has_param("signature") || !req.has_param("timestamp"))
            return Answer(res, CashAnswer::Refuse(Code::FormIncomplete, "form incomplete"));
        const std::string data = req.get_param_value("data");
        const std::string signature = req.get_param_value("signature");
        const std::string timestamp = req.get_param_value("timestamp");
        auto ts = ParseTimestamp(timestamp);
        if (!ts || *ts < now - protocol.window() || *ts > now + protocol.window())
            return Answer(res, CashAnswer::Refuse(Code::StaleTimestamp, "timestamp out of range"));
        const std::string token = req.get_header_value("Authorization");
        if (access == Access::Account && token.empty())
            return Answer(res, CashAnswer::Refuse(Code::NoToken, "not logged in"));
        const bool keyed = req.has_header(kIdempotencyHeader);
        const std::string key = req.get_header_value(kIdempotencyHeader);
        if (keyed && !IsWellFormedKey(key))
            return Answer(res,
                          CashAnswer::Refuse(Code::FormIncomplete, "malformed Idempotency-Key"));

        // Decrypting before the signature is checked costs little and lets the login find the
        // device's account; nothing of the body is used unless the signature holds.
        engine::json::Value body;
        bool readable = false;
        if (auto plain = protocol.cipher().Open(data)) {
            auto doc = engine::json::Parse(*plain);
            readable = doc && doc->is_object();
            if (readable) body = std::move(*doc);
        }

        // Operations are applied once (docs/server.md): an account's repeated key, or without a
        // key a form identical to one applied, gets the first answer and changes nothing. The
        // login stays out: it changes no balance, and its answer holds a token, which the store
        // keeps only hashed; a repeated login just issues a fresh one. So does a report without
        // an account (no token): user id 0 is no one's, and one device's key must not answer
        // another's. Every other operation names its account by its token.
        const bool remembered =
            effect == Effect::Writes && access != Access::Login && !token.empty() && readable;
        std::string opKey, requestHash;
        if (remembered) {
            opKey = keyed ? "key:" + key
                          : "form:" +
                                Sha256Hex(path + '\n' + data + '\n' + signature + '\n' + timestamp);
            requestHash = Sha256Hex(path + '\n' + engine::json::Dump(body));
        }

        // Hashed before the transaction: on SQLite every request waits for the one before it,
        // so each microsecond inside counts once per request.
        const std::string tokenHash = token.empty() ? std::string() : TokenHash(token);

        CashAnswer answer;
        std::optional<std::string> replayed;
        bool deadlinePassed = false;
        const auto arrival = RequestArrival();
        auto status = context.db().Run([&](Transaction& tx) {
            // The work may run again (a concurrent transaction on PostgreSQL): each run decides
            // afresh.
            replayed.reset();
            deadlinePassed = false;
            // Started too late (an injected delay, a queue of requests before this one): the
            // client may have given up and be about to retry, so nothing is applied.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - arrival);
            if (waited.count() > protocol.deadlineMs()) {
                answer = CashAnswer::Refuse(Code::ServerError, "deadline passed");
                deadlinePassed = true;
                return;
            }
            std::int64_t userId = 0;
            std::optional<ReplayMemory::Entry> first;  // the answer this operation had before
            auto signedBy = [&](std::int64_t id) {
                return SameSignature(signature,
                                     Signature(data, protocol.keys().salt, id, timestamp));
            };
            if (access == Access::AccountOrNone && token.empty()) {
                if (!signedBy(0)) {
                    answer = CashAnswer::Refuse(Code::BadSignature, "bad signature");
                    return;
                }
            } else if (access != Access::Login) {
                std::optional<ReplayMemory::Owner> owner;
                if (remembered) {
                    owner = memory.FindWithAccount(tx, tokenHash, opKey, now);
                } else if (auto id = UserOfToken(tx, tokenHash)) {
                    owner = ReplayMemory::Owner{*id, std::nullopt};
                }
                if (!owner) {
                    answer = CashAnswer::Refuse(Code::UnknownToken, "login expired");
                    return;
                }
                if (!signedBy(owner->userId)) {
                    answer = CashAnswer::Refuse(Code::BadSignature, "bad signature");
                    return;
                }
                userId = owner->userId;
                first = std::move(owner->first);
            } else {
                bool ok = signedBy(0);
                if (auto owner = UserOfToken(tx, tokenHash); !ok && owner) ok = signedBy(*owner);
                if (!ok && readable) {
                    auto udid = body.find("d_udid");
                    if (udid != body.end() && udid->is_string()) {
                        // A device the store does not know signs with user id 0, or with the id
                        // it kept from a store that was lost: that id is unknown here, so the
                        // first ids a store hands out are tried. Either way the signature must
                        // hold.
                        auto device = UserOfDevice(tx, udid->get<std::string>());
                        ok = device ? signedBy(*device)
                                    : FindSigner(data, protocol.keys().salt, timestamp, signature,
                                                 1, kKeptIdsTried)
                                          .has_value();
                    }
                }
                if (!ok) {
                    answer = CashAnswer::Refuse(Code::BadSignature, "bad signature");
                    return;
                }
            }
            if (!readable) {
                answer = CashAnswer::Refuse(Code::BodyUnreadable, "body unreadable");
                return;
            }
            if (first) {
                if (first->requestHash == requestHash) {
                    replayed = std::move(first->answer);
                } else {
                    answer = CashAnswer::Refuse(Code::KeyReused,
                                                "Idempotency-Key used for another operation");
                }
                return;
            }
            CashCall call{req, body, userId, now, ArrivalWallMs(arrival), tx, context};
            answer = handler(call);
            // A refused operation changes nothing, whatever it wrote before it refused.
            if (answer.code != Code::Ok && !answer.keepWrites) {
                tx.Discard();
                return;
            }
            // What was written is remembered with it; a refusal that wrote nothing is not (sent
            // again, it is decided again).
            if (remembered) memory.Remember(tx, userId, opKey, requestHash, Envelope(answer), now);
        });
        if (!status.ok()) {
            engine::ServiceLog(engine::LogType::Error,
                               "[LocalServer] " + path + ": " + status.error());
            return Answer(res, CashAnswer::Refuse(Code::ServerError, "server error"));
        }
        if (replayed) return AnswerText(res, std::move(*replayed));
        if (deadlinePassed)
            engine::ServiceLog(engine::LogType::Warning,
                               "[LocalServer] " + path + ": not applied, its deadline passed");
        Answer(res, answer);
    });
}

// Gives nothing for an unknown user, which differs from a balance of zero.
std::optional<Balance> ReadBalance(Transaction& tx, std::int64_t userId) {
    auto st = tx.Prepare("SELECT coins, chips FROM accounts WHERE user_id = ?");
    st.Bind(1, userId);
    if (!st.Step()) return std::nullopt;
    return Balance{st.Int(0), st.Int(1)};
}

std::optional<Balance> ChangeBalance(Transaction& tx, std::int64_t userId, std::int64_t coinsDelta,
                                     std::int64_t chipsDelta) {
    // One conditional statement: the balance is checked and changed where it is kept, so two
    // requests at once (in any two server processes) can never both spend the same diamonds.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    auto st = tx.Prepare(
        "UPDATE accounts SET coins = coins + ?, chips = chips + ? WHERE user_id = ? "
        "AND coins + ? BETWEEN 0 AND ? AND chips + ? BETWEEN 0 AND ? RETURNING coins, chips");
    st.Bind(1, coinsDelta).Bind(2, chipsDelta).Bind(3, userId).Bind(4, coinsDelta).Bind(5, kMax);
    st.Bind(6, chipsDelta).Bind(7, kMax);
    std::optional<Balance> after;
    if (st.Step()) after = Balance{st.Int(0), st.Int(1)};
    st.Run();
    return after;
}

// A missing row counts as 0, so counters need no setup. The day is just a key: callers pass
// LocalDay for a daily limit, or an empty text for a count that does not start again.
std::int64_t DailyCount(Transaction& tx, std::int64_t userId, const std::string& kind,
                        const std::string& day) {
    auto st =
        tx.Prepare("SELECT count FROM daily_counts WHERE user_id = ? AND kind = ? AND day = ?");
    st.Bind(1, userId).Bind(2, kind).Bind(3, day);
    return st.Step() ? st.Int(0) : 0;
}

void AddDailyCount(Transaction& tx, std::int64_t userId, const std::string& kind,
                   const std::string& day, std::int64_t n) {
    auto st = tx.Prepare(
        "INSERT INTO daily_counts(user_id, kind, day, count) VALUES(?, ?, ?, ?) "
        "ON CONFLICT(user_id, kind, day) DO UPDATE SET count = daily_counts.count + "
        "excluded.count");
    st.Bind(1, userId).Bind(2, kind).Bind(3, day).Bind(4, n);
    st.Run();
}

}  // namespace server::cash
