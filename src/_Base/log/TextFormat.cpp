/*
 * Turns type names, floating values and numbered patterns into text. TryFormat walks a pattern,
 * cuts each placeholder into index, width and number format, and has the chosen FormatArg write
 * itself through Formatted. Float and double share one path: std::to_chars yields the shortest
 * scientific digits and ShortestToText lays them out. ReadableName demangles a type name and
 * Simplify shortens it recursively. No state is kept between calls. A malformed pattern gives an
 * empty optional, while a number format that does not apply falls back to the argument's stored
 * text.
 */
#include "_Base/log/TextFormat.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace BaseFramework {

namespace {

// "ns::Outer<ns::Arg, std::allocator<ns::Arg> >" -> "Outer<Arg>": the last name of each
// qualified name, and of a generic only its first type argument.
std::string Simplify(std::string_view text) {
    // `lt` marks the first '<' and `argEnd` the end of the first argument: a comma at depth 1, or
    // the '>' that closes the outer bracket. In "Map<A<B, C>, D>" the comma after B sits at depth
    // 2 and is passed over, so the argument is "A<B, C>".
    size_t depth = 0, lt = std::string_view::npos, argEnd = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') {
            if (depth++ == 0 && lt == std::string_view::npos) lt = i;
        } else if (c == '>') {
            // Testing depth before the decrement keeps a stray '>' from wrapping the unsigned
            // counter.
            if (depth > 0 && --depth == 0 && argEnd == std::string_view::npos) argEnd = i;
        } else if (c == ',' && depth == 1 && argEnd == std::string_view::npos) {
            argEnd = i;
        }
    }
    std::string_view head = lt == std::string_view::npos ? text : text.substr(0, lt);
    // The last qualifier outside template arguments.
    size_t cut = head.rfind("::");
    std::string name(cut == std::string_view::npos ? head : head.substr(cut + 2));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (lt == std::string_view::npos || argEnd == std::string_view::npos) return name;
    // The argument is strictly shorter than `text`, so the recursion ends. "Map<A<B, C>, D>" comes
    // out as "Map<A<B>>".
    return name + "<" + Simplify(text.substr(lt + 1, argEnd - lt - 1)) + ">";
}

}  // namespace

std::string ReadableName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the raw name from type_info goes through the same steps.
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    static constexpr std::string_view kAnonymous = "(anonymous namespace)::";
    for (size_t at; (at = full.find(kAnonymous)) != std::string::npos;)
        full.erase(at, kAnonymous.size());
    return Simplify(full);
}

namespace {

// Shortest round-trip digits, written in fixed notation unless the exponent is 15 or more or
// below -4, where scientific notation ("1E+15", "1E-05") reads better.
std::string ShortestToText(const char* sci, size_t len) {
    std::string s(sci, len);
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    if (s == "inf") return negative ? "-Infinity" : "Infinity";
    if (s == "nan") return "NaN";
    // Infinity and NaN have returned by now, and to_chars in scientific form writes an exponent
    // for a finite value, so `e` is a real position. "1.2345e+02" splits into digits "12345" and
    // exponent 2.
    size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);
    // Built with append only: GCC 12 at -O3 warns falsely about "literal" + string here.
    std::string out;
    if (negative) out.push_back('-');
    // The bounds are those of the fixed form: 1e-04 still prints as "0.0001", while 1e-05 becomes
    // "1E-05".
    if (exponent >= 15 || exponent < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out.append(buf);
    } else if (exponent < 0) {
        out.append("0.");
        // The point is followed by one zero fewer than the exponent's size: "5e-02" needs one,
        // giving "0.05".
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits);
    } else {
        // A number with exponent n has n + 1 integer digits. Digits "12345" with exponent 2 split
        // after three into "123.45"; digits "15" with exponent 3 are filled with zeros to "1500".
        size_t intLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out.append(digits);
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits, 0, intLen);
            out.push_back('.');
            out.append(digits, intLen, std::string::npos);
        }
    }
    if (out == "-0") return "0";  // "-0" reads as 0
    return out;
}

// Expects Fixed's output: an optional minus, integer digits, then perhaps a point. The sign is
// copied first so that it does not count as a digit, and the fraction is appended ungrouped.
std::string GroupThousands(const std::string& fixed) {
    size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < intEnd; ++i) {
        out.push_back(fixed[i]);
        // A comma follows a digit when the integer digits still to come are a nonzero multiple of
        // three. In "1234567.89" that holds after 1 (six left) and after 4 (three left), giving
        // "1,234,567.89".
        size_t left = intEnd - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    out += fixed.substr(intEnd);
    return out;
}

std::string Fixed(double v, int precision) {
    // Large enough for the longest result: a sign, the 309 integer digits of the largest double, a
    // point and the 99 decimals that Formatted allows.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    std::string s = buf;
    // Drops the minus from a value that rounded to zero: -0.001 with two decimals prints as
    // "-0.00" and becomes "0.00".
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace

std::string FloatToText(float value) {
    char buf[64];
    // The float goes to to_chars unwidened, since its shortest digits depend on the type: 0.2f
    // gives "0.2", but the same value as a double would need "0.20000000298023224".
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return ShortestToText(buf, static_cast<size_t>(r.ptr - buf));
}

std::string DoubleToText(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return ShortestToText(buf, static_cast<size_t>(r.ptr - buf));
}

std::string FormatArg::Formatted(std::string_view numberFormat) const {
    if (numberFormat.empty() || kind_ == Kind::Text) return text_;
    char letter = numberFormat[0];
    // -1 stands for "no precision given": F, N and P then use two decimals, while D and X add no
    // zeros.
    int precision = -1;
    if (numberFormat.size() > 1) {
        int p = 0;
        auto r =
            std::from_chars(numberFormat.data() + 1, numberFormat.data() + numberFormat.size(), p);
        // Everything after the letter must be one number from 0 to 99. "F2x" or "F100" gives the
        // plain text, not an error.
        if (r.ec != std::errc() || r.ptr != numberFormat.data() + numberFormat.size() || p < 0 ||
            p > 99)
            return text_;
        precision = p;
    }
    double v = kind_ == Kind::Signed     ? static_cast<double>(signed_)
               : kind_ == Kind::Unsigned ? static_cast<double>(unsigned_)
                                         : floating_;
    bool integral = kind_ != Kind::Floating;
    switch (letter) {
        case 'F':
        case 'f':
            return Fixed(v, precision < 0 ? 2 : precision);
        case 'N':
        case 'n':
            return GroupThousands(Fixed(v, precision < 0 ? 2 : precision));
        case 'P':
        case 'p':
            // The value is taken as a fraction: 0.256 becomes "25.60 %" by default.
            return Fixed(v * 100, precision < 0 ? 2 : precision) + " %";
        case 'D':
        case 'd': {
            if (!integral) return text_;
            std::string digits = kind_ == Kind::Signed ? std::to_string(std::llabs(signed_))
                                                       : std::to_string(unsigned_);
            // For D the precision is a minimum count of digits, so longer numbers are not cut.
            if (precision > 0 && digits.size() < static_cast<size_t>(precision))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            // The sign is added after the padding, so -7 with "D3" reads "-007" and not "0-7".
            return (kind_ == Kind::Signed && signed_ < 0) ? "-" + digits : digits;
        }
        case 'X':
        case 'x': {
            if (!integral) return text_;
            // A negative value is written as its 64-bit two's complement, whatever the width of
            // the original argument: -1 gives sixteen F digits.
            uint64_t u = kind_ == Kind::Signed ? static_cast<uint64_t>(signed_) : unsigned_;
            char buf[32];
            std::snprintf(buf, sizeof buf, letter == 'X' ? "%llX" : "%llx",
                          static_cast<unsigned long long>(u));
            std::string digits = buf;
            if (precision > 0 && digits.size() < static_cast<size_t>(precision))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return digits;
        }
        default:
            return text_;
    }
}

std::optional<std::string> TryFormat(std::string_view pattern, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '}') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            return std::nullopt;  // a lone closing brace
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // The placeholder ends at the first '}', so neither its width nor its number format can
        // contain one.
        size_t close = pattern.find('}', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view item = pattern.substr(i + 1, close - i - 1);
        std::string_view numberFormat;
        // The format is split off before the comma is looked for, so a comma within the format is
        // not read as a width. "{0,8:F2}" gives format "F2" and then "0,8", which splits into
        // index 0 and width 8.
        if (size_t colon = item.find(':'); colon != std::string_view::npos) {
            numberFormat = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int width = 0;
        if (size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view w = item.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            // from_chars accepts a leading minus, which selects left alignment, but no plus sign.
            // The end pointer must reach the end of `w`, so "{0,5x}" is refused.
            auto r = std::from_chars(w.data(), w.data() + w.size(), width);
            if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size())
                return std::nullopt;
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        size_t index = 0;
        // Parsing into an unsigned type refuses "{-1}", and the checks below refuse "{}" and
        // trailing characters.
        auto r = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || r.ec != std::errc() || r.ptr != item.data() + item.size())
            return std::nullopt;
        if (index >= args.size()) return std::nullopt;
        std::string text = args[index].Formatted(numberFormat);
        size_t pad = static_cast<size_t>(std::abs(width));
        // The width is a minimum: longer text is kept whole. 3.14159 under "{0,8:F2}" becomes
        // "3.14" with four spaces before it.
        if (text.size() < pad) {
            if (width > 0) {
                text.insert(0, pad - text.size(), ' ');
            } else {
                text.append(pad - text.size(), ' ');
            }
        }
        out += text;
        i = close + 1;
    }
    return out;
}

}  // namespace BaseFramework
