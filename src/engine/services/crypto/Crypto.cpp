/*
 * Wraps OpenSSL's AES, GCM, MD5 and random calls, and adds hex, Base64 and GUID text forms. CBC
 * and ECB work passes through one routine that runs a prepared context over the whole input, while
 * GCM has its own pair of functions that agree on a single byte layout. A CBC object keeps its key
 * and IV between calls; the free functions take what they need each time. Most failures come back
 * as a Result with a reason, but some functions return an empty value and failed randomness stops
 * the process.
 */
#include "engine/services/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine::crypto {

namespace {

// Lets a unique_ptr own the OpenSSL context, so every early error return frees it.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// The key length alone picks the AES variant; null means an unsupported length, which the caller
// turns into an error.
const EVP_CIPHER* CbcFor(std::size_t keyLen) {
    switch (keyLen) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

const EVP_CIPHER* EcbFor(std::size_t keyLen) {
    switch (keyLen) {
        case 16:
            return EVP_aes_128_ecb();
        case 24:
            return EVP_aes_192_ecb();
        case 32:
            return EVP_aes_256_ecb();
        default:
            return nullptr;
    }
}

int ClampLen(std::size_t n) {
    return static_cast<int>(n);
}

// Runs a prepared context over the whole input. `encrypt` only shapes the error text.
Result<Bytes> RunCipher(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> in, bool encrypt) {
    // OpenSSL takes the length as an int and ClampLen only casts, so the bound is checked here.
    // The 64 bytes held back keep n1 + n2 within an int once padding is added.
    if (in.size() > static_cast<std::size_t>(INT32_MAX - 64)) return Error{"input too large"};
    // Padding adds 1 to 16 bytes when encrypting: 5 bytes become 16, and 16 become 32. The 32
    // spare bytes cover that and are trimmed below.
    Bytes out(in.size() + 32);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), ClampLen(in.size())) != 1)
        return Error{encrypt ? "encryption failed" : "decryption failed"};
    // Finishing writes the last block after the n1 bytes already there. When decrypting, this is
    // where the padding is checked and removed, so wrong padding shows up only now.
    if (EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) != 1)
        return Error{encrypt ? "encryption failed" : "bad padding or truncated input"};
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

}  // namespace

// One context per direction, each keeping its expanded key, so a call needs only to restore the
// IV. Encrypt and Decrypt are const yet change these contexts, so threads sharing one object must
// take turns.
struct AesCbc::Impl {
    CtxPtr encrypt;
    CtxPtr decrypt;
    std::array<std::uint8_t, 16> iv{};
};

// Checks both lengths before touching OpenSSL, since the init calls read the key and IV through
// bare pointers with no size.
Result<std::shared_ptr<AesCbc>> AesCbc::Create(std::span<const std::uint8_t> key,
                                               std::span<const std::uint8_t> iv) {
    const EVP_CIPHER* cipher = CbcFor(key.size());
    if (!cipher)
        return Error{"AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size())};
    if (iv.size() != 16) return Error{"AES IV must be 16 bytes, got " + std::to_string(iv.size())};
    std::shared_ptr<AesCbc> aes(new AesCbc());
    aes->impl_ = std::make_unique<Impl>();
    auto& impl = *aes->impl_;
    std::memcpy(impl.iv.data(), iv.data(), 16);
    impl.encrypt.reset(EVP_CIPHER_CTX_new());
    impl.decrypt.reset(EVP_CIPHER_CTX_new());
    if (!impl.encrypt || !impl.decrypt ||
        EVP_EncryptInit_ex(impl.encrypt.get(), cipher, nullptr, key.data(), impl.iv.data()) != 1 ||
        EVP_DecryptInit_ex(impl.decrypt.get(), cipher, nullptr, key.data(), impl.iv.data()) != 1)
        return Error{"cannot set up the AES cipher"};
    return aes;
}

// Defined here because destroying the owned Impl needs its complete type.
AesCbc::~AesCbc() = default;

// The fixed IV makes equal plain texts give equal cipher texts. Empty input still yields one
// 16-byte padding block, so an empty result means failure.
Bytes AesCbc::Encrypt(std::span<const std::uint8_t> plain) const {
    // Re-arm with the same key schedule and the fixed IV.
    EVP_EncryptInit_ex(impl_->encrypt.get(), nullptr, nullptr, nullptr, impl_->iv.data());
    auto r = RunCipher(impl_->encrypt.get(), plain, true);
    return r ? std::move(r).value() : Bytes{};
}

Result<Bytes> AesCbc::Decrypt(std::span<const std::uint8_t> cipher) const {
    if (cipher.empty() || cipher.size() % 16 != 0)
        return Error{"cipher text is not a whole number of AES blocks"};
    // Null cipher and key keep those set by Create; restoring the IV also clears what an earlier
    // call, even a failed one, left in the context.
    EVP_DecryptInit_ex(impl_->decrypt.get(), nullptr, nullptr, nullptr, impl_->iv.data());
    return RunCipher(impl_->decrypt.get(), cipher, false);
}

// Builds a fresh context per call, so nothing carries over between calls. ECB has no IV, hence the
// null. Only decryption demands whole blocks, as encryption pads its input.
static Result<Bytes> Ecb(std::span<const std::uint8_t> key, std::span<const std::uint8_t> in,
                         bool encrypt) {
    const EVP_CIPHER* cipher = EcbFor(key.size());
    if (!cipher)
        return Error{"AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size())};
    if (!encrypt && (in.empty() || in.size() % 16 != 0))
        return Error{"cipher text is not a whole number of AES blocks"};
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt) != 1)
        return Error{"cannot set up the AES cipher"};
    return RunCipher(ctx.get(), in, encrypt);
}

Result<Bytes> AesEcbEncrypt(std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> plain) {
    return Ecb(key, plain, true);
}

Result<Bytes> AesEcbDecrypt(std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> cipher) {
    return Ecb(key, cipher, false);
}

Result<Bytes> SealGcm(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> plain) {
    if (key32.size() != 32) return Error{"AES-256-GCM needs a 32-byte key"};
    if (plain.size() > static_cast<std::size_t>(INT32_MAX - 64)) return Error{"input too large"};
    // Layout: 12-byte nonce, cipher text as long as the plain text, 16-byte tag. Five plain bytes
    // give 33, with the tag at offset 17. OpenGcm relies on the same offsets.
    Bytes out(12 + plain.size() + 16);
    // A new nonce for each call: GCM must not repeat one under the same key. It is stored in front
    // because opening needs it.
    if (RAND_bytes(out.data(), 12) != 1) return Error{"no random nonce available"};
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0, fin = 0;
    // The order matters: choose the cipher, set the nonce length, then give key and nonce. The tag
    // exists only after the final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key32.data(), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + 12, &n, plain.data(), ClampLen(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + 12 + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12 + plain.size()) !=
            1)
        return Error{"sealing failed"};
    return out;
}

Result<Bytes> OpenGcm(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> sealed) {
    if (key32.size() != 32) return Error{"AES-256-GCM needs a 32-byte key"};
    // Exactly 28 bytes is valid: it is a sealed empty text.
    if (sealed.size() < 12 + 16) return Error{"sealed text too short"};
    std::size_t len = sealed.size() - 12 - 16;
    Bytes out(len + 16);
    std::array<std::uint8_t, 16> tag{};
    std::memcpy(tag.data(), sealed.data() + 12 + len, 16);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0, fin = 0;
    // The expected tag must be set before the final step, which compares it. Plain text is already
    // in the buffer by then, but it is returned only if that step succeeds.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key32.data(), sealed.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &n, sealed.data() + 12, ClampLen(len)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &fin) != 1)
        return Error{
            "sealed text does not verify (tampered, truncated or sealed with another key)"};
    out.resize(static_cast<std::size_t>(n + fin));
    return out;
}

// Gives 32 uppercase digits, or an empty string if the digest fails.
std::string Md5Hex(std::span<const std::uint8_t> data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    return HexEncode(std::span(digest, len), true);
}

std::string HexEncode(std::span<const std::uint8_t> data, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(data.size() * 2, '0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, unlike ==. It needs equal lengths,
// so a length mismatch returns first.
bool SameSecret(std::string_view presented, std::string_view expected) {
    return presented.size() == expected.size() &&
           CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(std::span<const std::uint8_t> data) {
    // Sized for whole three-byte groups only, with room reserved for the tail pushed later: 4
    // bytes start at size 4 and end at 8.
    std::string out((data.size() / 3) * 4, '\0');
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0, o = 0;
    for (; i + 3 <= data.size(); i += 3, o += 4) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out[o] = kB64[(v >> 18) & 63];
        out[o + 1] = kB64[(v >> 12) & 63];
        out[o + 2] = kB64[(v >> 6) & 63];
        out[o + 3] = kB64[v & 63];
    }
    std::size_t rest = data.size() - i;
    // One leftover byte fills two digits and two leave three, the rest being '='. The byte 0x4D
    // gives 19 and 16, so "TQ==".
    if (rest == 1) {
        std::uint32_t v = data[i] << 16;
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out.push_back(kB64[(v >> 18) & 63]);
        out.push_back(kB64[(v >> 12) & 63]);
        out.push_back(kB64[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

Result<Bytes> Base64Decode(std::string_view text) {
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        // Inverts the encoder's alphabet; everything else stays -1, including '='. The unsigned
        // cast keeps a negative char from indexing before the table.
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kB64[i])] = static_cast<int8_t>(i);
        return t;
    }();
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        clean.push_back(c);
    }
    if (clean.size() % 4 != 0) return Error{"Base64 text length is not a multiple of 4"};
    std::size_t pad = 0;
    if (!clean.empty() && clean.back() == '=') {
        pad = 1;
        if (clean[clean.size() - 2] == '=') pad = 2;
    }
    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = clean[i + j];
            // Padding counts only in the last positions of the last group; an '=' elsewhere finds
            // -1 in the table and is refused.
            bool padPos = i + 4 == clean.size() && j >= 4 - pad;
            int d = padPos ? 0 : table[static_cast<unsigned char>(c)];
            if (padPos && c != '=') return Error{"misplaced Base64 padding"};
            if (d < 0) return Error{"invalid Base64 character"};
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    // Each group wrote three bytes, with padding read as zero bits. "TQ==" gives 4D 00 00, and
    // dropping two leaves 4D.
    out.resize(out.size() - pad);
    return out;
}

Bytes RandomBytes(std::size_t count) {
    Bytes out(count);
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        // The system's entropy source failing is not recoverable in any useful way; an
        // identity or key made from zeros would be worse than stopping.
        std::abort();
    }
    return out;
}

std::string NewGuid() {
    const Bytes b = RandomBytes(16);
    return GuidFromRandom(std::span<const std::uint8_t, 16>(b.data(), 16));
}

// The same 16 bytes always give the same GUID. Hyphens before bytes 4, 6, 8 and 10 make the
// 8-4-4-4-12 form, 36 characters long.
std::string GuidFromRandom(std::span<const std::uint8_t, 16> random) {
    std::uint8_t b[16];
    std::copy(random.begin(), random.end(), b);
    // Only the high bits are replaced, leaving 122 of the 128 as given: 0xAB becomes 0x4B here,
    // and 0xFF becomes 0xBF in byte 8.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

}  // namespace engine::crypto
