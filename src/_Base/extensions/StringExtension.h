#pragma once

// Text helpers. Texts are UTF-8; operations that count or cut characters count code points, so a
// Chinese text is never cut inside a character.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "_Base/log/Log.h"
#include "_Base/log/TextFormat.h"

namespace BaseFramework {

/// Calendar fields read by StringExtension's date helpers (a wall-clock value, no zone).
struct DateParts {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DateParts&) const = default;
};

struct StringExtension {
    static bool Any(std::string_view s) { return !s.empty(); }
    static bool IsNullOrEmpty(std::string_view s) { return s.empty(); }
    static bool IsNullOrEmpty(const std::string* s) { return !s || s->empty(); }
    static bool IsNotNullAndEmpty(std::string_view s) { return !s.empty(); }
    static bool IsNotNullAndEmpty(const std::string* s) { return s && !s->empty(); }

    static std::string UppercaseFirst(std::string_view s);
    static std::string LowercaseFirst(std::string_view s);

    /// The text formatted with the arguments ("{0}"); unchanged without arguments, for an empty
    /// text, or when the pattern does not fit the arguments.
    template <class... A>
    static std::string Format(std::string_view s, const A&... args) {
        if constexpr (sizeof...(A) == 0) {
            return std::string(s);
        } else {
            if (s.empty()) return {};
            auto formatted = TryFormat(s, std::vector<FormatArg>{FormatArg(args)...});
            return formatted ? std::move(*formatted) : std::string(s);
        }
    }
    template <class T>
    static std::string Append(std::string_view s, const T& value) {
        return std::string(s) + ToText(value);
    }
    template <class... A>
    static std::string AppendFormat(std::string_view s, std::string_view format, const A&... args) {
        return std::string(s) + Format(format, args...);
    }
    /// prefix + text. The object forms use the object's text; a missing object (null pointer)
    /// leaves the text unchanged.
    template <class T>
    static std::string AddPrefix(std::string_view s, const T& prefix) {
        if constexpr (std::is_pointer_v<T>)
            if (!prefix) return std::string(s);
        return ToText(prefix) + std::string(s);
    }
    template <class T>
    static std::string AddSuffix(std::string_view s, const T& suffix) {
        if constexpr (std::is_pointer_v<T>)
            if (!suffix) return std::string(s);
        return std::string(s) + ToText(suffix);
    }
    /// text + split + target; without a split, text + target.
    static std::string Join(std::string_view s, std::string_view target,
                            std::optional<std::string_view> split = std::nullopt);

    /// Compared after lower-casing (ASCII letters) both sides.
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
    static bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);
    static bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix);
    /// Replaces the lower-case and the upper-case form of `oldValue` (only those two forms).
    static std::string ReplaceIgnoreCase(std::string_view s, char oldValue, char newValue);
    static std::string ReplaceIgnoreCase(std::string_view s, std::string_view oldValue,
                                         std::string_view newValue);

    /// The number in the text (surrounding white space and a sign allowed), or the default.
    static int ToInt(std::string_view s, int defaultValue = 0);
    static float ToFloat(std::string_view s, float defaultValue = 0);

    /// Whether the text is exactly a date in `format` (yyyy, MM, M, dd, d, HH, H, mm, m, ss, s,
    /// fff, ff, f; other characters literal, '...' quoted) and names a real calendar date.
    static bool IsDateTime(std::string_view s, std::string_view format);
    static std::optional<DateParts> ParseExact(std::string_view s, std::string_view format);
    /// The date in the text ("yyyy-MM-dd", "yyyy/MM/dd", optionally followed by " HH:mm[:ss]"
    /// or "THH:mm[:ss]"), or the default.
    static DateParts ToDateTime(std::string_view s, DateParts defaultValue = {});

    /// The characters in reverse order.
    static std::string Reverse(std::string_view s);
    /// Whether the regular expression (ECMAScript) matches somewhere in the text; an invalid
    /// pattern logs a warning and matches nothing.
    static bool Match(std::string_view s, const std::string& pattern);

    template <class T>
    static std::vector<T> SplitTo(std::string_view s, char separator) {
        return SplitTo<T>(s, std::string_view(&separator, 1));
    }
    /// Splits at every separator and converts each part; a part that does not convert logs a
    /// warning and becomes T's default value.
    template <class T>
    static std::vector<T> SplitTo(std::string_view s, std::string_view separator) {
        std::vector<T> out;
        for (std::string_view part : Split(s, separator)) out.push_back(Convert<T>(part));
        return out;
    }
    static std::vector<std::string_view> Split(std::string_view s, std::string_view separator);

    /// The first min(n, length) characters; empty for a negative n.
    static std::string Cut(std::string_view s, int n);
    /// The last n characters (all when shorter); empty for a negative n.
    static std::string CutLast(std::string_view s, int n);
    /// Whether the text holds a character in U+4E00 to U+9FA5.
    static bool HasChinese(std::string_view s);
    /// Every target removed, one after another.
    template <class... S>
    static std::string RemoveString(std::string_view s, const S&... targets) {
        std::string out(s);
        (RemoveAll(out, std::string_view(targets)), ...);
        return out;
    }

    /// Number of characters (code points).
    static size_t CharCount(std::string_view s);

  private:
    static void RemoveAll(std::string& s, std::string_view target);
    template <class T>
    static T Convert(std::string_view part) {
        if constexpr (std::is_same_v<T, std::string>) {
            return std::string(part);
        } else if constexpr (std::is_arithmetic_v<T>) {
            std::string_view p = Trim(part);
            if (!p.empty() && p.front() == '+') p.remove_prefix(1);
            T value{};
            auto r = std::from_chars(p.data(), p.data() + p.size(), value);
            if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size()) {
                Log::W("StringExtension", "SplitTo: [{0}] is not a {1}", part, ReadableName<T>());
                return T{};
            }
            return value;
        } else {
            static_assert(std::is_arithmetic_v<T>, "SplitTo converts to texts and numbers");
        }
    }
    static std::string_view Trim(std::string_view s);
};

/// Orders texts by length (in characters), then ordinally; a missing text sorts first.
struct StringLengthComparer {
    static int Compare(const std::string* x, const std::string* y);
    static int Compare(std::string_view x, std::string_view y);
    bool operator()(std::string_view x, std::string_view y) const { return Compare(x, y) < 0; }
};

}  // namespace BaseFramework
