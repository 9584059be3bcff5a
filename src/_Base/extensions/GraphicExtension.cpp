/*
 * Parses hex colour texts into float channels. ToColor checks the length, then turns each pair of
 * digits into one channel through HexDigit, and any bad digit drops the whole result for the
 * fallback.
 */
#include "_Base/extensions/GraphicExtension.h"

#include <string>

#include "_Base/log/Log.h"

namespace BaseFramework {

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

engine::Color ColorExtension::ToColor(std::string_view hex, Color fallback) {
    std::string_view digits = hex;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() != 6 && digits.size() != 8) {
        Log::W("ColorExtension", "ToColor: \"" + std::string(hex) + "\" is not #RRGGBB(AA)");
        return fallback;
    }
    // Alpha starts at 1, so six digits give an opaque colour: "#FF8000" becomes 1, 128/255 (about
    // 0.502), 0, 1.
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < digits.size() / 2; ++i) {
        int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            Log::W("ColorExtension", "ToColor: \"" + std::string(hex) + "\" is not #RRGGBB(AA)");
            return fallback;
        }
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace BaseFramework
