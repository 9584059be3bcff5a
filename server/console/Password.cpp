/*
 * Turns a password into a self-describing scrypt record and checks a password against such a
 * record. Making a record draws a fresh salt and uses the costs set here; checking reads costs,
 * salt and hash length back out of the record, so records with different costs can live side by
 * side. The costs are bounded before any hashing starts.
 */
#include "server/console/Password.h"

#include <openssl/evp.h>

#include <charconv>
#include <vector>

#include "engine/services/crypto/Crypto.h"

namespace server::console {

namespace {

// 2^15 × 8 × 128 bytes = 32 MiB and some 50 ms per hash: cheap for a sign-in, dear for a guesser.
constexpr std::uint64_t kCostN = 1u << 15;
constexpr std::uint64_t kBlockR = 8;
constexpr std::uint64_t kParallelP = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Stored hashes with larger costs than these are refused rather than computed: a damaged or
// planted record must not make every sign-in allocate gigabytes.
constexpr std::uint64_t kMaxN = 1u << 20;
// OpenSSL counts its smaller buffers on top of 128 * N * r, so `Scrypt` passes a limit 1 MiB above
// this one; otherwise a record exactly at the bound would fail.
constexpr std::uint64_t kMaxMemory = 1ull << 30;

bool Scrypt(std::string_view password, const engine::Bytes& salt, std::uint64_t n, std::uint64_t r,
            std::uint64_t p, engine::Bytes& out) {
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p,
                          kMaxMemory + 1024 * 1024, out.data(), out.size()) == 1;
}

// The parts are views into `text` and must not outlive it. Empty parts are kept, so the count is
// one more than the separators.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The whole part must be a positive number: "8x" stops early, "0" and overflowing values are
// refused.
bool ParseCost(std::string_view text, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && out > 0;
}

}  // namespace

// Returns an empty text when scrypt fails, so a caller has to check before storing it.
std::string HashPassword(std::string_view password) {
    const engine::Bytes salt = engine::crypto::RandomBytes(kSaltBytes);
    engine::Bytes hash(kHashBytes);
    if (!Scrypt(password, salt, kCostN, kBlockR, kParallelP, hash)) return {};
    return "scrypt$" + std::to_string(kCostN) + "$" + std::to_string(kBlockR) + "$" +
           std::to_string(kParallelP) + "$" + engine::crypto::Base64Encode(salt) + "$" +
           engine::crypto::Base64Encode(hash);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    const auto parts = Split(stored, '$');
    if (parts.size() != 6 || parts[0] != "scrypt") return false;
    std::uint64_t n = 0, r = 0, p = 0;
    if (!ParseCost(parts[1], n) || !ParseCost(parts[2], r) || !ParseCost(parts[3], p)) return false;
    // N and r are bounded before the product is formed, so it cannot overflow. For N = 32768 and r
    // = 8 it is 33554432, well below the limit.
    if (n > kMaxN || (n & (n - 1)) != 0 || r > 64 || p > 16 || 128 * n * r > kMaxMemory)
        return false;
    auto salt = engine::crypto::Base64Decode(parts[4]);
    auto expected = engine::crypto::Base64Decode(parts[5]);
    if (!salt || !expected || expected->empty() || expected->size() > 64) return false;
    // scrypt derives as many bytes as the buffer holds, so the stored length decides the size
    // compared.
    engine::Bytes hash(expected->size());
    if (!Scrypt(password, *salt, n, r, p, hash)) return false;
    return engine::crypto::SameSecret(engine::ToText(hash), engine::ToText(*expected));
}

void SpendVerifyTime(std::string_view password) {
    static const engine::Bytes salt(kSaltBytes, 0);
    engine::Bytes hash(kHashBytes);
    (void)Scrypt(password, salt, kCostN, kBlockR, kParallelP, hash);
}

}  // namespace server::console
