/*
 * Compares, cuts, splits and parses text. Case changes work on single bytes and touch ASCII
 * letters only, while counting, cutting and reversing first go through Characters, which breaks
 * the text into code points. Number parsing trims, then demands that the whole rest is used up.
 * Dates go from ToDateTime or IsDateTime into ParseExact, which walks format and text side by side
 * and ends with ValidDate. Trim and Split return views into the caller's text, so it must outlive
 * the results.
 */
#include "_Base/extensions/StringExtension.h"

#include <algorithm>
#include <regex>

namespace BaseFramework {

namespace {

// Bytes outside A to Z pass through, including every byte of a multi-byte UTF-8 character, so
// changing case cannot damage one.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
std::string LowerAll(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}
std::string UpperAll(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Byte length of the UTF-8 sequence starting with `lead` (1 for stray bytes, so broken text is
// still walked byte by byte and never overrun).
size_t SequenceLength(unsigned char lead) {
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE4 >> 4 is
    // 0xE, so 3. A continuation byte such as 0xB8 fits no test and counts as 1.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// The pieces are views into `s`. Joined in order they give back the same bytes, since broken
// sequences are kept too.
std::vector<std::string_view> Characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = std::min(SequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // The search resumes after the inserted text: replacing "a" by "ab" in "aa" gives "abab" and
    // ends. An empty `from` would be found again and again without end, hence the check above.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool ValidDate(const DateParts& d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12) return false;
    // 2000 is a leap year and 1900 is not, so 1900-02-29 is refused.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int days = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day >= 1 && d.day <= days && d.hour >= 0 && d.hour < 24 && d.minute >= 0 &&
           d.minute < 60 && d.second >= 0 && d.second < 60 && d.millisecond >= 0 &&
           d.millisecond < 1000;
}

// Reads `min`..`max` digits at `pos`.
bool ReadNumber(std::string_view s, size_t& pos, size_t min, size_t max, int& out) {
    // On failure `pos` may already have moved while `out` keeps its old value, so the caller has
    // to give up, as ParseExact does. `max` must keep the value within an int; ParseExact passes
    // at most 4.
    size_t start = pos;
    int value = 0;
    while (pos < s.size() && pos - start < max && s[pos] >= '0' && s[pos] <= '9')
        value = value * 10 + (s[pos++] - '0');
    if (pos - start < min) return false;
    out = value;
    return true;
}

}  // namespace

std::string StringExtension::UppercaseFirst(std::string_view s) {
    std::string out(s);
    if (!out.empty()) out[0] = Upper(out[0]);
    return out;
}

std::string StringExtension::LowercaseFirst(std::string_view s) {
    std::string out(s);
    if (!out.empty()) out[0] = Lower(out[0]);
    return out;
}

std::string StringExtension::Join(std::string_view s, std::string_view target,
                                  std::optional<std::string_view> split) {
    std::string out(s);
    if (split) out += *split;
    out += target;
    return out;
}

bool StringExtension::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return LowerAll(a) == LowerAll(b);
}

bool StringExtension::StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return LowerAll(s).starts_with(LowerAll(prefix));
}

bool StringExtension::EndsWithIgnoreCase(std::string_view s, std::string_view suffix) {
    return LowerAll(s).ends_with(LowerAll(suffix));
}

std::string StringExtension::ReplaceIgnoreCase(std::string_view s, char oldValue, char newValue) {
    std::string out(s);
    for (char& c : out)
        if (c == Lower(oldValue) || c == Upper(oldValue)) c = newValue;
    return out;
}

std::string StringExtension::ReplaceIgnoreCase(std::string_view s, std::string_view oldValue,
                                               std::string_view newValue) {
    std::string out(s);
    // The casing of `oldValue` itself does not matter: replacing "aB" by "x" in "ab AB aB" gives
    // "x x aB".
    ReplaceAll(out, LowerAll(oldValue), newValue);
    ReplaceAll(out, UpperAll(oldValue), newValue);
    return out;
}

std::string_view StringExtension::Trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int StringExtension::ToInt(std::string_view s, int defaultValue) {
    std::string_view p = Trim(s);
    // std::from_chars accepts a minus sign but no plus sign.
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    int value = 0;
    auto r = std::from_chars(p.data(), p.data() + p.size(), value);
    // Leftover text, as in "12px", and a value beyond the range of int, as in "3000000000", give
    // the default too.
    if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size()) return defaultValue;
    return value;
}

float StringExtension::ToFloat(std::string_view s, float defaultValue) {
    std::string_view p = Trim(s);
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    float value = 0;
    auto r = std::from_chars(p.data(), p.data() + p.size(), value);
    if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size()) return defaultValue;
    return value;
}

// A run of one letter is one field. Digits are taken greedily with no stepping back: "Md" on "123"
// gives month 12 and day 3, but fails on "12". Fields absent from the format keep the DateParts
// defaults.
std::optional<DateParts> StringExtension::ParseExact(std::string_view s, std::string_view format) {
    DateParts d;
    size_t pos = 0;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        auto field = [&](int& out, size_t min, size_t max) {
            return ReadNumber(s, pos, min, max, out);
        };
        bool ok = true;
        switch (c) {
            case 'y':
                ok = run == 4 ? field(d.year, 4, 4) : false;
                break;
            case 'M':
                ok = run <= 2 && field(d.month, run, 2);
                break;
            case 'd':
                ok = run <= 2 && field(d.day, run, 2);
                break;
            case 'H':
                ok = run <= 2 && field(d.hour, run, 2);
                break;
            case 'm':
                ok = run <= 2 && field(d.minute, run, 2);
                break;
            case 's':
                ok = run <= 2 && field(d.second, run, 2);
                break;
            case 'f': {
                int frac = 0;
                ok = run <= 3 && field(frac, run, run);
                // The digits are a decimal fraction of a second: "5" read by "f" becomes 500
                // milliseconds, "25" read by "ff" becomes 250.
                for (size_t k = run; k < 3; ++k) frac *= 10;
                d.millisecond = frac;
                break;
            }
            case '\'': {
                size_t close = format.find('\'', i + 1);
                if (close == std::string_view::npos) return std::nullopt;
                std::string_view literal = format.substr(i + 1, close - i - 1);
                if (s.substr(pos, literal.size()) != literal) return std::nullopt;
                pos += literal.size();
                i = close + 1;
                // Continues the outer loop and so skips `i += run`, as `i` already stands behind
                // the closing quote.
                continue;
            }
            default:
                for (size_t k = 0; k < run; ++k) {
                    if (pos >= s.size() || s[pos] != c) return std::nullopt;
                    ++pos;
                }
                break;
        }
        if (!ok) return std::nullopt;
        i += run;
    }
    // The calendar check waits until the end because the last valid day depends on month and year,
    // which the format may place after the day.
    if (pos != s.size() || !ValidDate(d)) return std::nullopt;
    return d;
}

bool StringExtension::IsDateTime(std::string_view s, std::string_view format) {
    return ParseExact(s, format).has_value();
}

DateParts StringExtension::ToDateTime(std::string_view s, DateParts defaultValue) {
    std::string_view t = Trim(s);
    static constexpr std::string_view kFormats[] = {"yyyy-MM-dd HH:mm:ss.fff",
                                                    "yyyy-MM-dd HH:mm:ss",
                                                    "yyyy-MM-dd HH:mm",
                                                    "yyyy-MM-dd'T'HH:mm:ss.fff",
                                                    "yyyy-MM-dd'T'HH:mm:ss",
                                                    "yyyy-MM-dd'T'HH:mm",
                                                    "yyyy-MM-dd",
                                                    "yyyy/M/d H:mm:ss",
                                                    "yyyy/M/d H:mm",
                                                    "yyyy/M/d"};
    // ParseExact must use up the whole text, so a short format cannot win over a longer one.
    // One-letter fields take one or two digits, which lets "yyyy/M/d" read "2024/03/05".
    for (auto f : kFormats)
        if (auto d = ParseExact(t, f)) return *d;
    return defaultValue;
}

std::string StringExtension::Reverse(std::string_view s) {
    auto chars = Characters(s);
    std::string out;
    out.reserve(s.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
    return out;
}

bool StringExtension::Match(std::string_view s, const std::string& pattern) {
    try {
        // The pattern is compiled on every call. Matching works on bytes, so "." takes one byte,
        // not a whole Chinese character.
        std::regex re(pattern);
        return std::regex_search(s.begin(), s.end(), re);
    } catch (const std::regex_error& e) {
        Log::W("StringExtension", "Match: invalid pattern [{0}]: {1}", pattern, e.what());
        return false;
    }
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part,
// which SplitTo logs when it converts to numbers.
std::vector<std::string_view> StringExtension::Split(std::string_view s,
                                                     std::string_view separator) {
    std::vector<std::string_view> out;
    if (separator.empty()) {
        out.push_back(s);
        return out;
    }
    size_t start = 0;
    for (size_t at = s.find(separator); at != std::string_view::npos;
         at = s.find(separator, start)) {
        out.push_back(s.substr(start, at - start));
        start = at + separator.size();
    }
    out.push_back(s.substr(start));
    return out;
}

std::string StringExtension::Cut(std::string_view s, int n) {
    // The cast to size_t below would turn a negative count into a huge one.
    if (n < 0 || s.empty()) return {};
    auto chars = Characters(s);
    std::string out;
    for (size_t i = 0; i < chars.size() && i < static_cast<size_t>(n); ++i) out += chars[i];
    return out;
}

std::string StringExtension::CutLast(std::string_view s, int n) {
    if (n < 0 || s.empty()) return {};
    auto chars = Characters(s);
    size_t from = chars.size() > static_cast<size_t>(n) ? chars.size() - static_cast<size_t>(n) : 0;
    std::string out;
    for (size_t i = from; i < chars.size(); ++i) out += chars[i];
    return out;
}

bool StringExtension::HasChinese(std::string_view s) {
    for (std::string_view ch : Characters(s)) {
        if (ch.size() != 3) continue;
        auto b = [&](size_t i) { return static_cast<unsigned char>(ch[i]); };
        // Characters judges by the lead byte alone, so the two continuation bytes are checked here
        // before decoding.
        if ((b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) continue;
        // The bytes carry 4, 6 and 6 bits: E4 B8 AD gives 0x4000 + 0xE00 + 0x2D = 0x4E2D, inside
        // the range.
        uint32_t cp = (static_cast<uint32_t>(b(0) & 0x0F) << 12) |
                      (static_cast<uint32_t>(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        if (cp >= 0x4E00 && cp <= 0x9FA5) return true;
    }
    return false;
}

void StringExtension::RemoveAll(std::string& s, std::string_view target) {
    if (target.empty()) return;
    // The search goes on from the cut and does not look back across it: removing "ab" from "aabb"
    // leaves "ab".
    for (size_t at = s.find(target); at != std::string::npos; at = s.find(target, at))
        s.erase(at, target.size());
}

size_t StringExtension::CharCount(std::string_view s) {
    return Characters(s).size();
}

int StringLengthComparer::Compare(const std::string* x, const std::string* y) {
    // Two missing texts compare equal; one missing text gives -1 on the left and 1 on the right.
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
    return Compare(std::string_view(*x), std::string_view(*y));
}

int StringLengthComparer::Compare(std::string_view x, std::string_view y) {
    // Length is in code points, so a Chinese character of three bytes sorts before "ab". Equal
    // lengths fall back to the bytes, so the result is 0 just for identical texts and an ordered
    // container keeps different texts apart.
    size_t lx = StringExtension::CharCount(x), ly = StringExtension::CharCount(y);
    if (lx != ly) return lx < ly ? -1 : 1;
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace BaseFramework
