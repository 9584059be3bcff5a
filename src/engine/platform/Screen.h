#pragma once

#include "engine/core/Math.h"

namespace engine::platform {

/// A rectangle in window pixels, origin at the window's top-left corner, y down.
struct PixelRectF {
    float x = 0, y = 0, w = 0, h = 0;
};

/// How the design canvas sits in the window, and the device's safe area.
///
/// The UI is laid out on a design canvas of 720 x 1280 units. The canvas is scaled uniformly to
/// fit the window and centred (letterboxed). Design points have their origin at the canvas's
/// bottom-left corner with y up; window pixels have theirs at the window's top-left, y down.
/// Application-scoped: reach it through Screen::Current(). Headless runs keep the design size.
struct Screen {
    static constexpr float kDesignWidth = 720;
    static constexpr float kDesignHeight = 1280;

    /// The window's drawable size in pixels.
    int windowWidth = 720;
    int windowHeight = 1280;
    /// The letterboxed canvas in window pixels and the pixels per design unit.
    PixelRectF viewport{0, 0, 720, 1280};
    float scale = 1;
    /// The safe area in window pixels (the whole viewport unless a notch is simulated).
    PixelRectF safeArea{0, 0, 720, 1280};
    /// `--safe-area` insets in design units: top, bottom, left, right.
    float insetTop = 0, insetBottom = 0, insetLeft = 0, insetRight = 0;

    static Screen& Current();

    /// Recomputes viewport, scale and safe area for a window of this size.
    void Resize(int windowW, int windowH);

    /// Screen size as the game sees it: the letterboxed canvas, in pixels.
    int width() const { return static_cast<int>(viewport.w + 0.5f); }
    int height() const { return static_cast<int>(viewport.h + 0.5f); }
    /// The safe area relative to the canvas, in canvas pixels, origin bottom-left (y up).
    PixelRectF SafeAreaBottomLeft() const;

    Vec2 WindowToDesign(Vec2 windowPixel) const;
    Vec2 DesignToWindow(Vec2 design) const;
};

}  // namespace engine::platform
