/*
 * Fits the fixed design canvas into a window and converts points between the two spaces. Resize
 * derives scale, viewport and safe area from the window size and the insets; the conversions only
 * read those results, so Resize must run again after either input changes.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

#include "engine/core/App.h"

namespace engine::platform {

Screen& Screen::Current() {
    return App::Current().State<Screen>();
}

void Screen::Resize(int windowW, int windowH) {
    windowWidth = std::max(windowW, 1);
    windowHeight = std::max(windowH, 1);
    const float ww = static_cast<float>(windowWidth), wh = static_cast<float>(windowHeight);
    // The smaller ratio keeps the whole canvas visible: a 1000 x 1280 window gives scale 1 and
    // side bars of 140 pixels.
    scale = std::min(ww / kDesignWidth, wh / kDesignHeight);
    viewport.w = kDesignWidth * scale;
    viewport.h = kDesignHeight * scale;
    viewport.x = (ww - viewport.w) * 0.5f;
    viewport.y = (wh - viewport.h) * 0.5f;
    // Insets larger than the canvas would leave a negative safe area; clamp them.
    const float top = std::clamp(insetTop, 0.0f, kDesignHeight);
    const float bottom = std::clamp(insetBottom, 0.0f, kDesignHeight - top);
    const float left = std::clamp(insetLeft, 0.0f, kDesignWidth);
    const float right = std::clamp(insetRight, 0.0f, kDesignWidth - left);
    safeArea.x = viewport.x + left * scale;
    safeArea.y = viewport.y + top * scale;
    safeArea.w = viewport.w - (left + right) * scale;
    safeArea.h = viewport.h - (top + bottom) * scale;
}

PixelRectF Screen::SafeAreaBottomLeft() const {
    PixelRectF r;
    r.x = safeArea.x - viewport.x;
    r.w = safeArea.w;
    r.h = safeArea.h;
    // Turns y up: with scale 1 and only a top inset of 100, this is 1280 - 100 - 1180 = 0.
    r.y = viewport.h - (safeArea.y - viewport.y) - safeArea.h;
    return r;
}

Vec2 Screen::WindowToDesign(Vec2 p) const {
    const float s = scale > 0 ? scale : 1;
    return {(p.x - viewport.x) / s, kDesignHeight - (p.y - viewport.y) / s};
}

Vec2 Screen::DesignToWindow(Vec2 d) const {
    return {viewport.x + d.x * scale, viewport.y + (kDesignHeight - d.y) * scale};
}

}  // namespace engine::platform
