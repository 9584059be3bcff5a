/*
 * Shortens large amounts to a number with a suffix, and tests whether a text has the form of a
 * phone number or an e-mail address. BigNumToString divides by 1000 step by step and uses the
 * number of steps as the row in the suffix table, which is built on first use and shared
 * afterwards. The two tests compare ASCII characters directly, so the locale has no influence on
 * them.
 */
#include "core/NumFormatUtil.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace core {

unitsConfig::unitsConfig() {
    static constexpr const char* kFirst[5] = {"", "K", "M", "B", "T"};
    for (int k = 0; k < RowNum; ++k) {
        if (k < 5) {
            rows_[k].unit = kFirst[k];
        } else {
            // The letters are the two base-26 digits of k - 5: row 31 gives 26, which is 1 and 0,
            // so "ba".
            rows_[k].unit = {static_cast<char>('a' + (k - 5) / 26),
                             static_cast<char>('a' + (k - 5) % 26)};
        }
    }
}

const unitsConfig& unitsConfig::getInstace() {
    // Immutable once built, so one table serves every application instance.
    static const unitsConfig instance;
    return instance;
}

const unitsCell* unitsConfig::getCell(int key) const {
    if (key < 0 || key >= RowNum) return nullptr;
    return &rows_[key];
}

const unitsCell* unitsConfig::getCell(std::string_view key) const {
    int k = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), k);
    // The whole text must be used up, so "7x" is refused although from_chars reads the 7.
    if (ec != std::errc() || end != key.data() + key.size() || key.empty()) return nullptr;
    // Keys are written without leading zeros or signs ("7", never "07").
    if (key.size() > 1 && key.front() == '0') return nullptr;
    return getCell(k);
}

namespace {

// Writes |value| rounded to two decimals (half away from zero) with the sign of the value.
void AppendTwoDecimals(std::string& out, double value) {
    // Whole and fractional part are both taken from the rounded hundredths, so a carry reaches the
    // whole part: 1.999 becomes 200 and prints as 2.00.
    double hundredths = std::round(std::fabs(value) * 100.0);
    char buf[400];
    char* p = buf;
    // A value such as -0.001 rounds to zero hundredths and prints as 0.00 without a sign.
    if (value < 0 && hundredths != 0) *p++ = '-';
    // Below this limit the hundredths fit in uint64_t. Larger values are printed directly; a
    // double has at most 309 digits before the point, so 400 characters are enough.
    if (hundredths < 9.0e18) {
        auto h = static_cast<uint64_t>(hundredths);
        p = std::to_chars(p, buf + sizeof(buf), h / 100).ptr;
        *p++ = '.';
        *p++ = static_cast<char>('0' + (h % 100) / 10);
        *p++ = static_cast<char>('0' + h % 10);
    } else {
        p = std::to_chars(p, buf + sizeof(buf), std::fabs(value), std::chars_format::fixed, 2).ptr;
    }
    out.append(buf, p);
}

}  // namespace

std::string NumFormatUtil::BigNumToString(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    std::string out;
    // Negative amounts of every size end here and get no suffix: -5000 gives "-5000".
    if (value < 1000) {
        if (value != std::trunc(value)) {
            AppendTwoDecimals(out, value);
        } else {
            char buf[400];
            auto end = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 0);
            out.assign(buf, end.ptr);
            if (out == "-0") out = "0";
        }
        return out;
    }
    int k = 0;
    // 1234567 becomes 1234.567, then 1.234567 with k = 2, which gives "1.23M". Exactly 1000 is not
    // divided and gives "1000.00".
    while (value > 1000) {
        value /= 1000;
        ++k;
    }
    AppendTwoDecimals(out, value);
    // The largest double, about 1.8e308, takes 102 divisions, so every finite amount finds its
    // row.
    if (const unitsCell* cell = unitsConfig::getInstace().getCell(k)) out += cell->unit;
    return out;
}

namespace {
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) {
    return IsAsciiDigit(c) || IsAsciiLetter(c);
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v';
}

// A run that starts and ends with a letter or digit and holds only `inner` characters between.
template <class Inner>
bool IsWord(std::string_view s, Inner inner) {
    if (s.empty() || !IsAlnum(s.front()) || !IsAlnum(s.back())) return false;
    for (char c : s) {
        if (!IsAlnum(c) && !inner(c)) return false;
    }
    return true;
}
}  // namespace

bool NumFormatUtil::IsMobilePhone(std::optional<std::string_view> input) {
    if (!input) return false;
    std::string_view s = *input;
    // The length is tested first, which makes s[0] and s[1] valid to read.
    if (s.size() != 11 || s[0] != '1') return false;
    if (s[1] != '3' && s[1] != '4' && s[1] != '5' && s[1] != '7' && s[1] != '8') return false;
    for (char c : s) {
        if (!IsAsciiDigit(c)) return false;
    }
    return true;
}

bool NumFormatUtil::IsEmail(std::string_view email) {
    while (!email.empty() && IsBlank(email.front())) email.remove_prefix(1);
    while (!email.empty() && IsBlank(email.back())) email.remove_suffix(1);
    if (email.empty()) return false;
    auto at = email.find('@');
    if (at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    std::string_view local = email.substr(0, at);
    std::string_view domain = email.substr(at + 1);
    if (!IsWord(local, [](char c) { return c == '_' || c == '-' || c == '.'; })) return false;
    auto lastDot = domain.rfind('.');
    if (lastDot == std::string_view::npos) return false;
    std::string_view top = domain.substr(lastDot + 1);
    if (top.size() < 2 || top.size() > 9) return false;
    for (char c : top) {
        if (!IsAsciiLetter(c)) return false;
    }
    // One or more labels before the final one, each followed by its dot.
    std::string_view labels = domain.substr(0, lastDot);
    if (labels.empty()) return false;
    size_t start = 0;
    while (true) {
        size_t dot = labels.find('.', start);
        std::string_view label = labels.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Two dots in a row leave an empty label between them, which IsWord refuses.
        if (!IsWord(label, [](char c) { return c == '_' || c == '-'; })) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

}  // namespace core
