// WeChat's OAuth web API, played for the desktop: the authorisation window gets a code here, and
// the game exchanges it, refreshes, checks its token and reads the user, as against the real API.
// Codes and tokens are stored only as SHA-256 hashes.

#include "server/wechat/OAuth.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <variant>

#include "engine/services/crypto/Crypto.h"
#include "server/cash/CashApi.h"
#include "server/config/RemoteConfig.h"

namespace server::wechat {

namespace {

using engine::json::Value;

// The shape that `Answer` looks for: a nonzero `errcode` discards the transaction, while
// `/sns/auth` passes 0 to say success.
Value Error(int code, const char* message) {
    return Value{{"errcode", code}, {"errmsg", message}};
}

/// A test user's key: letters, digits, '_' and '-', 1..32 of them.
bool IsUserKey(const std::string& user) {
    if (user.empty() || user.size() > 32) return false;
    // Read as unsigned because `std::isalnum` is undefined for negative values, which plain `char`
    // can give for non-ASCII bytes.
    for (unsigned char c : user)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

/// Open ids are per app, union ids per user (as WeChat's).
std::string OpenIdOf(const std::string& appId, const std::string& user) {
    // Derived rather than stored, so `CheckAccess` can compute it again and compare. A user key
    // cannot hold '/', so the last slash splits the two parts without doubt. The result is 1 + 27
    // = 28 characters, which also passes `IsUserKey`; the head picture route relies on that.
    return "o" + engine::crypto::Md5Hex(appId + "/" + user).substr(0, 27);
}
std::string UnionIdOf(const std::string& user) {
    // No app id goes in, so one user has the same union id under different apps.
    return "u" + engine::crypto::Md5Hex("union/" + user).substr(0, 27);
}

struct Keys {
    std::string appId;
    std::string secret;
};

// Called anew by the handlers that need the keys. An empty app id makes them refuse the request.
Keys KeysOf(const ServerContext& context) {
    return {context.Text("wechat.appId"), context.Text("wechat.appSecret")};
}

/// What a token stands for.
struct Grant {
    std::string appId;
    std::string user;
    // In seconds on the `NowSeconds` clock; a token is already expired at this very second.
    std::int64_t expiresAt = 0;
};

// Looks up by hash and kind, so a refresh token does not pass as an access token. Expiry is left
// to the callers, which answer it with different error codes than an unknown token.
std::optional<Grant> FindToken(Transaction& tx, const std::string& kind, const std::string& token) {
    auto st =
        tx.Prepare("SELECT appid, \"user\", expires_at FROM wx_tokens WHERE hash = ? AND kind = ?");
    st.Bind(1, cash::TokenHash(token)).Bind(2, kind);
    if (!st.Step()) return std::nullopt;
    return Grant{st.Text(0), st.Text(1), st.Int(2)};
}

// The returned string is the one chance to hand the token out, since the row keeps just its hash.
std::string IssueToken(Transaction& tx, const std::string& kind, const Grant& grant) {
    const std::string token = ServerContext::SecureHex(24);
    auto st = tx.Prepare(
        "INSERT INTO wx_tokens(hash, kind, appid, \"user\", expires_at) VALUES(?, ?, ?, ?, ?)");
    st.Bind(1, cash::TokenHash(token)).Bind(2, kind).Bind(3, grant.appId).Bind(4, grant.user);
    st.Bind(5, grant.expiresAt);
    st.Run();
    return token;
}

// `grant` must be the access token's grant, freshly issued: `expires_in` is the full lifetime, not
// the time left.
Value TokenAnswer(const std::string& access, const std::string& refresh, const Grant& grant) {
    return Value{{"access_token", access},     {"expires_in", kAccessLifeSeconds},
                 {"refresh_token", refresh},   {"openid", OpenIdOf(grant.appId, grant.user)},
                 {"scope", "snsapi_userinfo"}, {"unionid", UnionIdOf(grant.user)}};
}

/// Runs `work` in one transaction and writes what it answers; a store failure answers 500.
void Answer(ServerContext& context, httplib::Response& res,
            const std::function<Value(Transaction&)>& work) {
    // Kept outside the transaction so that it is written after `Run` has reported. A client then
    // doesn't receive a code or token whose row failed to be stored.
    Value answer;
    auto status = context.db().Run([&](Transaction& tx) {
        answer = work(tx);
        // Answers without `errcode`, or with 0, keep their writes; any other error drops what
        // `work` wrote.
        if (answer.contains("errcode") && answer["errcode"].get<int>() != 0) tx.Discard();
    });
    if (!status) {
        WriteJson(res, Error(-1, "system error"), 500);
        return;
    }
    WriteJson(res, answer);
}

Value Authorize(ServerContext& context, const httplib::Request& req, Transaction& tx) {
    const Keys keys = KeysOf(context);
    // The empty test comes first because a missing parameter reads as an empty string and would
    // otherwise match an unset app id.
    if (keys.appId.empty() || req.get_param_value("appid") != keys.appId)
        return Error(kBadAppId, "invalid appid");
    // Leaving `user` out means "player", but sending it empty keeps the empty string, which
    // `IsUserKey` then refuses.
    const std::string user = req.has_param("user") ? req.get_param_value("user") : "player";
    if (!IsUserKey(user)) return Error(kBadOpenId, "invalid user");
    const std::string code = ServerContext::SecureHex(16);
    auto st =
        tx.Prepare("INSERT INTO wx_codes(hash, appid, \"user\", issued_at) VALUES(?, ?, ?, ?)");
    st.Bind(1, cash::TokenHash(code)).Bind(2, keys.appId).Bind(3, user);
    st.Bind(4, context.NowSeconds());
    st.Run();
    return Value{{"code", code}};
}

Value AccessToken(ServerContext& context, const httplib::Request& req, Transaction& tx) {
    const Keys keys = KeysOf(context);
    if (keys.appId.empty() || req.get_param_value("appid") != keys.appId)
        return Error(kBadAppId, "invalid appid");
    // As with the app id, an unset secret must be refused before comparing, or a request without
    // one would match it.
    if (keys.secret.empty() ||
        !engine::crypto::SameSecret(req.get_param_value("secret"), keys.secret))
        return Error(kBadSecret, "invalid appsecret");
    if (req.get_param_value("grant_type") != "authorization_code")
        return Error(kBadGrantType, "invalid grant_type");
    // `FOR UPDATE` locks the code's row until the transaction ends. Of two exchanges arriving
    // together, the second waits and then finds `used` set, instead of both reading 0.
    auto find = tx.Prepare(
        "SELECT \"user\", issued_at, used FROM wx_codes WHERE hash = ? AND appid = ? "
        "FOR UPDATE");
    find.Bind(1, cash::TokenHash(req.get_param_value("code"))).Bind(2, keys.appId);
    if (!find.Step()) return Error(kBadCode, "invalid code");
    const std::string user = find.Text(0);
    const std::int64_t issuedAt = find.Int(1);
    // Tested before the age, so a code that is both spent and old answers `kCodeUsed`.
    if (find.Int(2) != 0) return Error(kCodeUsed, "code been used");
    const std::int64_t now = context.NowSeconds();
    // A code issued at 1000 is still good at 1299 and expired at 1300.
    if (now - issuedAt >= kCodeLifeSeconds) return Error(kCodeExpired, "code expired");
    // Spent before the answer: a second exchange of the same code is refused, even mid-way.
    auto spend = tx.Prepare("UPDATE wx_codes SET used = 1 WHERE hash = ?");
    spend.Bind(1, cash::TokenHash(req.get_param_value("code")));
    spend.Run();
    const Grant access{keys.appId, user, now + kAccessLifeSeconds};
    const Grant refresh{keys.appId, user, now + kRefreshLifeSeconds};
    // Issued in its own statement because the order in which call arguments are evaluated is
    // unspecified.
    const std::string a = IssueToken(tx, "access", access);
    return TokenAnswer(a, IssueToken(tx, "refresh", refresh), access);
}

// Issues a new access token and hands back the same refresh token. The refresh row is not touched,
// so its thirty days run from the code exchange and are not extended here. Earlier access tokens
// keep their own expiry.
Value RefreshToken(ServerContext& context, const httplib::Request& req, Transaction& tx) {
    const Keys keys = KeysOf(context);
    if (keys.appId.empty() || req.get_param_value("appid") != keys.appId)
        return Error(kBadAppId, "invalid appid");
    if (req.get_param_value("grant_type") != "refresh_token")
        return Error(kBadGrantType, "invalid grant_type");
    const std::string refresh = req.get_param_value("refresh_token");
    auto grant = FindToken(tx, "refresh", refresh);
    // A token that belongs to another app gets the same answer as an unknown one.
    if (!grant || grant->appId != keys.appId)
        return Error(kBadRefreshToken, "invalid refresh_token");
    const std::int64_t now = context.NowSeconds();
    if (now >= grant->expiresAt) return Error(kRefreshExpired, "refresh_token timeout");
    const Grant access{keys.appId, grant->user, now + kAccessLifeSeconds};
    return TokenAnswer(IssueToken(tx, "access", access), refresh, access);
}

/// The grant of a request's access token for its open id, or the error to answer.
std::variant<Grant, Value> CheckAccess(ServerContext& context, const httplib::Request& req,
                                       Transaction& tx) {
    // The app is taken from the grant itself, so requests checked here need no `appid`. Expiry is
    // tested before the open id, so an old token with a wrong open id answers `kAccessExpired`.
    auto grant = FindToken(tx, "access", req.get_param_value("access_token"));
    if (!grant) return Error(kBadCredential, "invalid credential, access_token is invalid");
    if (context.NowSeconds() >= grant->expiresAt)
        return Error(kAccessExpired, "access_token expired");
    if (req.get_param_value("openid") != OpenIdOf(grant->appId, grant->user))
        return Error(kBadOpenId, "invalid openid");
    return *grant;
}

Value UserInfo(ServerContext& context, const httplib::Request& req, Transaction& tx) {
    auto checked = CheckAccess(context, req, tx);
    // `get_if` gives null when the variant holds a `Grant`, which makes the `std::get` below
    // valid.
    if (auto* error = std::get_if<Value>(&checked)) return *error;
    const Grant& grant = std::get<Grant>(checked);
    const std::string openId = OpenIdOf(grant.appId, grant.user);
    const bool zh = req.get_param_value("lang") == "zh_CN";
    const std::string nickname = context.Text("wechat.testNickname", "蛋蛋玩家");
    // The default user shows the bare nickname; others get their key added, so "bob" becomes the
    // nickname, a space and "bob". The picture address reuses the host the client called.
    return Value{
        {"openid", openId},
        {"nickname", grant.user == "player" ? nickname : nickname + " " + grant.user},
        {"sex", 1},
        {"province", zh ? "广东" : "Guangdong"},
        {"city", zh ? "深圳" : "Shenzhen"},
        {"country", zh ? "中国" : "CN"},
        {"headimgurl", "http://" + config::RequestHost(req) + kHeadImagePath + "?id=" + openId},
        {"privilege", Value::array()},
        {"unionid", UnionIdOf(grant.user)}};
}

// ---- a PNG without a compressor: stored deflate blocks -------------------------------------

std::uint32_t Crc32(const std::string& data, std::size_t from) {
    // The table for PNG's CRC-32 (reflected polynomial), built once on the first call. Each entry
    // is the effect of shifting one byte value through eight bit steps.
    static const auto kTable = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i)
        c = kTable[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Put32(std::string& out, std::uint32_t v) {
    // High byte first, as PNG wants its numbers: 64 becomes 00 00 00 40.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void Chunk(std::string& png, const char* type, const std::string& body) {
    Put32(png, static_cast<std::uint32_t>(body.size()));
    // Marks the type's first byte, because the CRC covers type and body but not the length before
    // them. The length, in turn, counts the body alone.
    const std::size_t start = png.size();
    png += type;
    png += body;
    Put32(png, Crc32(png, start));
}

}  // namespace

std::string HeadPicturePng(int size, std::uint32_t rgb) {
    std::string raw;  // filter byte 0, then RGB
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    // A person's outline, as a default profile picture shows it: a head above a pair of
    // shoulders, lighter than the ground, edges smoothed by 4 x 4 samples a pixel.
    const double s = size;
    // In pixels, with y growing downwards. At size 64 the head is a circle round (32, 24.32) of
    // radius 12.16. The shoulders are an ellipse round (32, 65.28) whose top is at 39.68, so its
    // lower half falls outside the picture.
    auto inside = [&](double x, double y) {
        const double hx = x - s * 0.5, hy = y - s * 0.38, head = s * 0.19;
        const double bx = (x - s * 0.5) / (s * 0.36), by = (y - s * 1.02) / (s * 0.4);
        return hx * hx + hy * hy < head * head || bx * bx + by * by < 1;
    };
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            // Moves a channel halfway to white in proportion to `hits`, 0 to 16. For 100 the full
            // outline gives 177, and 8 hits give 100 + 77 * 8 / 16 = 138. The result stays within
            // 255.
            auto light = [&](int v) {
                return static_cast<char>(v + ((255 + v) / 2 - v) * hits / 16);
            };
            raw.push_back(light(r));
            raw.push_back(light(g));
            raw.push_back(light(b));
        }
    }
    // The zlib header; the stored blocks and the checksum of the raw bytes follow it.
    std::string z = "\x78\x01";
    // The `at == 0` case lets empty data still write one final block, which a deflate stream
    // needs.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block's length field has 16 bits. A 64-pixel picture has 64 * (1 + 3 * 64) =
        // 12352 bytes and fits in one block.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        // Bit 0 marks the final block and the two type bits stay 0 for "stored"; the rest pads to
        // a whole byte.
        z.push_back(last ? 1 : 0);
        // Length, then its complement, low byte first: 12352 is 0x3040, written 40 30 BF CF.
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
        // Needed for empty data, where `at` stays 0 and the loop condition would hold for ever.
        if (last) break;
    }
    // Adler-32 over the uncompressed bytes, not over `z`. Reducing at each step keeps both sums
    // below 65521, so they pack into 32 bits. Unlike the block lengths, it is written high byte
    // first.
    std::uint32_t s1 = 1, s2 = 0;
    for (unsigned char ch : raw) {
        s1 = (s1 + ch) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    Put32(z, s2 << 16 | s1);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<std::uint32_t>(size));
    Put32(header, static_cast<std::uint32_t>(size));
    // The explicit length keeps the three zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

engine::Status InstallOAuth(Router& router, ServerContext& context) {
    // Turns a handler into a route that runs inside `Answer`'s transaction. The routes keep a
    // reference to `context`, so it must outlive the router's use of them.
    auto serve = [&context](Value (*work)(ServerContext&, const httplib::Request&, Transaction&)) {
        return [&context, work](const httplib::Request& req, httplib::Response& res) {
            Answer(context, res, [&](Transaction& tx) { return work(context, req, tx); });
        };
    };
    router.Post(kAuthorizePath, serve(&Authorize));
    router.Get("/sns/oauth2/access_token", serve(&AccessToken));
    router.Get("/sns/oauth2/refresh_token", serve(&RefreshToken));
    // Reports whether a token and open id still match. The unary plus turns the lambda into the
    // plain function pointer `serve` takes, so it can capture nothing.
    router.Get("/sns/auth",
               serve(+[](ServerContext& c, const httplib::Request& req, Transaction& tx) {
                   auto checked = CheckAccess(c, req, tx);
                   if (auto* error = std::get_if<Value>(&checked)) return *error;
                   return Error(0, "ok");
               }));
    router.Get("/sns/userinfo", serve(&UserInfo));
    // Works without the store: the colour comes from the id alone, so the same id gives the same
    // picture.
    router.Get(kHeadImagePath, [](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.get_param_value("id");
        if (!IsUserKey(id)) {
            WriteJson(res, Error(kBadOpenId, "invalid openid"), 404);
            return;
        }
        const std::string h = engine::crypto::Md5Hex(id);
        // The first six hex digits are the colour, and the mask clears the top bit of each
        // channel: ff80c0 becomes 7f0040.
        const auto rgb = static_cast<std::uint32_t>(std::stoul(h.substr(0, 6), nullptr, 16)) &
                         0x7F7F7F;  // dark enough for the lighter outline to show
        res.set_content(HeadPicturePng(64, rgb), "image/png");
    });
    return {};
}

}  // namespace server::wechat
