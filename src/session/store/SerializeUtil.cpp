/*
 * Converts between bytes in one of three encodings and UTF-8 text. Both directions go through a
 * list of code points: a decoder checks the input and puts in replacements, then the code points
 * are written out in the target encoding. The encoding step does no checks of its own and relies
 * on the decoders to pass on neither surrogates nor values above U+10FFFF.
 */
#include "session/store/SerializeUtil.h"

namespace session {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool Continuation(uint8_t b, uint8_t low = 0x80, uint8_t high = 0xBF) {
    return b >= low && b <= high;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. A broken
// sequence is replaced as a whole up to the byte that breaks it, which starts the next one.
std::vector<char32_t> DecodeUtf8(std::span<const uint8_t> in) {
    std::vector<char32_t> out;
    // Each pass consumes at least one byte and adds one code point, so this is always enough.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        uint8_t b = in[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int length;
        uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
        char32_t cp;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
            // After E0, a second byte below A0 would be an overlong form of a value under U+0800;
            // after ED, one above 9F would give a surrogate.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
            // After F0, a second byte below 90 would encode a value under U+10000; after F4, one
            // above 8F would pass U+10FFFF.
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < static_cast<size_t>(length); ++k) {
            if (i + k >= in.size()) break;
            bool ok = k == 1 ? Continuation(in[i + k], low, high) : Continuation(in[i + k]);
            if (!ok) break;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (in[i + k] & 0x3F);
        }
        if (k == static_cast<size_t>(length)) {
            out.push_back(cp);
        } else {
            out.push_back(kReplacement);
        }
        // The breaking byte is not counted in k, so E2 82 41 gives U+FFFD and then 'A'.
        i += k;
    }
    return out;
}

std::vector<char32_t> DecodeUtf16Le(std::span<const uint8_t> in) {
    std::vector<char32_t> out;
    out.reserve(in.size() / 2 + 1);
    size_t i = 0;
    // Reads two bytes, so the caller must have checked that at + 1 is inside the input.
    auto unit = [&](size_t at) { return static_cast<char32_t>(in[at] | (in[at + 1] << 8)); };
    while (i + 1 < in.size()) {
        char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size()) {
            char32_t next = unit(i);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        // After an unpaired high surrogate only that unit is consumed; the next one is read again
        // on its own.
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
    if (i < in.size()) out.push_back(kReplacement);  // an odd last byte
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string SerializeUtil::ConvertToString(std::span<const uint8_t> data, TextEncoding encoding) {
    std::vector<char32_t> cps;
    switch (encoding) {
        case TextEncoding::UTF8:
            cps = DecodeUtf8(data);
            break;
        case TextEncoding::ASCII:
            cps.reserve(data.size());
            // Works per byte, so a two-byte UTF-8 character gives two '?', while ConvertToByte
            // gives one per character.
            for (uint8_t b : data) cps.push_back(b < 0x80 ? b : U'?');
            break;
        case TextEncoding::Unicode:
            cps = DecodeUtf16Le(data);
            break;
    }
    std::string out;
    out.reserve(data.size());
    for (char32_t cp : cps) AppendUtf8(out, cp);
    return out;
}

std::vector<uint8_t> SerializeUtil::ConvertToByte(std::string_view str, TextEncoding encoding) {
    std::vector<uint8_t> out;
    if (encoding == TextEncoding::UTF8) {
        std::string text;
        // Valid text comes back unchanged; the round trip is there to turn broken sequences into
        // U+FFFD.
        for (char32_t cp : DecodeUtf8(Bytes(str))) AppendUtf8(text, cp);
        out.assign(text.begin(), text.end());
        return out;
    }
    for (char32_t cp : DecodeUtf8(Bytes(str))) {
        if (encoding == TextEncoding::ASCII) {
            out.push_back(cp < 0x80 ? static_cast<uint8_t>(cp) : '?');
            continue;
        }
        auto push = [&](char32_t u) {
            out.push_back(static_cast<uint8_t>(u & 0xFF));
            out.push_back(static_cast<uint8_t>(u >> 8));
        };
        if (cp >= 0x10000) {
            // The reverse of the pairing in DecodeUtf16Le: U+1F600 leaves 0xF600, split into D83D
            // and DE00 and stored as 3D D8 00 DE.
            push(0xD800 + ((cp - 0x10000) >> 10));
            push(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            push(cp);
        }
    }
    return out;
}

}  // namespace session
