/*
 * Turns JSON text into library values and back, and hands parse failures to the caller as an Error
 * instead of an exception. Parse measures the nesting before the library sees the text.
 * ClampOverflowingNumbers is a separate pass over raw text that Parse does not call, so it has to
 * run first to have an effect. Dump tries a quick writer for simple documents and starts over with
 * the library when that gives up. The detail helpers build the paths and messages for values of
 * the wrong type, and store floats. No state is kept between calls.
 */
#include "engine/services/json/Json.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace engine::json {

namespace {

// Deepest nesting of arrays and objects outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // One level past the limit settles the answer, so the rest of the text is not scanned.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            // Unbalanced closers can take this below zero; the text is then malformed, and the
            // library's parser rejects it.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

Result<Value> Parse(std::string_view text) {
    // Checked before parsing, so a document that is too deep is never built. This also bounds the
    // recursion of DumpPlain for parsed values, which goes one call deeper per level.
    if (NestingDepth(text, kMaxDepth) > kMaxDepth)
        return Error{"JSON nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

// Replaces real numbers too large for a double with the largest finite one, keeping the sign,
// because the library's parser throws on them. {"a":-1e999} becomes {"a":-1.7976931348623157e308}.
// Returns nullopt when nothing was replaced, so the caller can go on with its own text.
std::optional<std::string> ClampOverflowingNumbers(std::string_view text) {
    std::string out;
    bool changed = false;
    // Index of the first input byte not yet in `out`; untouched stretches are copied whole, at the
    // next replacement or at the end.
    size_t copied = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        // Takes the longest run of number characters without checking the grammar, which is left
        // to the parser.
        size_t end = i + 1;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
            ++end;
        const std::string token(text.substr(i, end - i));
        // Tokens without a point or an exponent are passed through unchanged.
        const bool real = token.find_first_of(".eE") != std::string::npos;
        if (real && !std::isfinite(std::strtod(token.c_str(), nullptr))) {
            out.append(text.substr(copied, i - copied));
            out += token[0] == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308";
            copied = end;
            changed = true;
        }
        // The loop's own increment then lands on the first byte after the token.
        i = end - 1;
    }
    if (!changed) return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

namespace {

// Bytes a JSON text carries as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7f; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return t;
}();

bool IsPlain(const std::string& text) {
    for (unsigned char c : text)
        if (!kPlainByte[c]) return false;
    return true;
}

void AppendQuoted(const std::string& text, std::string& out) {
    out += '"';
    out += text;
    out += '"';
}

template <class N>
void AppendNumber(N n, std::string& out) {
    // Both 64-bit types need at most 20 characters (-9223372036854775808 or 18446744073709551615),
    // so to_chars cannot run out of room.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

// The compact text of documents made of plain texts (see kPlainByte), integers, booleans and
// null, written exactly as the library writes them but without its byte-by-byte escaping (the
// cash requests' bodies go through here). False, with `out` unfinished, at the first value it
// leaves to the library: a text to escape, a real number, binary data.
bool DumpPlain(const Value& v, std::string& out) {
    using T = nlohmann::detail::value_t;
    switch (v.type()) {
        case T::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                if (!IsPlain(it.key())) return false;
                AppendQuoted(it.key(), out);
                out += ':';
                if (!DumpPlain(it.value(), out)) return false;
            }
            out += '}';
            return true;
        }
        case T::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ',';
                first = false;
                if (!DumpPlain(e, out)) return false;
            }
            out += ']';
            return true;
        }
        case T::string: {
            const auto& text = v.get_ref<const std::string&>();
            if (!IsPlain(text)) return false;
            AppendQuoted(text, out);
            return true;
        }
        case T::boolean:
            out += v.get<bool>() ? "true" : "false";
            return true;
        case T::null:
            out += "null";
            return true;
        case T::number_integer:
            AppendNumber(v.get<std::int64_t>(), out);
            return true;
        // Kept apart from the signed case, as values above the int64 maximum would not survive it.
        case T::number_unsigned:
            AppendNumber(v.get<std::uint64_t>(), out);
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string Dump(const Value& value) {
    std::string out;
    // A partial result is dropped, not continued: for {"a":1,"b":0.5} `out` holds {"a":1,"b": when
    // the real number stops the quick writer, and the library writes the document from the
    // beginning.
    if (DumpPlain(value, out)) return out;
    // Indent -1 gives the compact form. Invalid UTF-8 is written as the replacement character,
    // where the library's default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string DumpPretty(const Value& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::replace);
}

const char* TypeName(const Value& value) {
    return value.type_name();
}

namespace detail {

// Path "a.b[2]", expected "string" and the value 5 give "a.b[2]: expected string, got number".
Error Mismatch(const std::string& path, const char* expected, const Value& got) {
    return Error{path + ": expected " + expected + ", got " + got.type_name()};
}

std::string Join(const std::string& path, std::string_view member) {
    std::string out = path;
    out += '.';
    out += member;
    return out;
}

std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

void WriteFloat(Value& out, float v) {
    // JSON has no spelling for NaN or infinity, so these are stored as null.
    if (!std::isfinite(v)) {
        out = nullptr;
        return;
    }
    // The shortest text that reads back as this float (0.1f is written 0.1, not
    // 0.10000000149011612), carried as the double of that text.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // The plainly widened value remains as the fallback if the text cannot be made.
    double d = static_cast<double>(v);
    if (ec == std::errc()) std::from_chars(buf, end, d);
    out = d;
}

}  // namespace detail

}  // namespace engine::json
