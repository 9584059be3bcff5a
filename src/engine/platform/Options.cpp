/*
 * Turns option text into a window size or four safe-area numbers, giving an empty optional for
 * malformed or out-of-range text. Each piece between separators must be consumed whole by a number
 * helper.
 */
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/platform/Platform.h"

namespace engine::platform {

namespace {

bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also accepts "inf" and "nan"; a NaN would pass both range comparisons in
    // ParseSafeArea.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
    // Splits at the first x: "1280x720x2" leaves "720x2" as height, which is rejected.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    if (!ParseInt(std::string_view(text).substr(0, x), w) ||
        !ParseInt(std::string_view(text).substr(x + 1), h))
        return std::nullopt;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return std::make_pair(w, h);
}

std::optional<std::array<float, 4>> ParseSafeArea(const std::string& text) {
    std::array<float, 4> v{0, 0, 0, 0};
    size_t count = 0, start = 0;
    // With `<=`, empty text or a trailing comma still yields an empty piece, which fails to parse.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        // Must precede the parse, which would write a fifth value past the array.
        if (count == 4) return std::nullopt;
        if (!ParseFloat(std::string_view(text).substr(start, comma - start), v[count]))
            return std::nullopt;
        if (v[count] < 0 || v[count] > 640) return std::nullopt;
        ++count;
        start = comma + 1;
    }
    // A lone "44" becomes {0, 44, 0, 0}.
    if (count == 1) return std::array<float, 4>{0, v[0], 0, 0};
    if (count != 4) return std::nullopt;
    return v;
}

}  // namespace engine::platform
