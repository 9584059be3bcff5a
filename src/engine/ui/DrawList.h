#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::ui {

/// An axis-aligned rectangle: (x, y) is the bottom-left corner. In design units unless said
/// otherwise (origin at the canvas's bottom-left corner, y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    /// The overlap of two rectangles (zero-sized when they do not meet).
    Rect Intersect(const Rect& o) const;
    static constexpr Rect MinMax(float x0, float y0, float x1, float y1) {
        return {x0, y0, x1 - x0, y1 - y0};
    }
    constexpr bool operator==(const Rect&) const = default;
};

/// One textured, tinted quad in design units.
///
/// Corners go bottom-left, top-left, top-right, bottom-right (they need not be axis-aligned:
/// rotated widgets give rotated quads). The UV rectangle maps onto them the obvious way:
/// bottom-left gets (u0, v1), top-left (u0, v0), top-right (u1, v0), bottom-right (u1, v1) —
/// texture rows run top to bottom. A quad without a texture is a plain colour fill. `color`
/// multiplies the texture (straight alpha). With `clipped` set, only the part inside `clip`
/// (axis-aligned, design units) is drawn.
struct DrawQuad {
    Vec2 corners[4];
    std::shared_ptr<Texture> texture;
    UVRect uv;
    Color color;
    bool clipped = false;
    Rect clip;
};

/// Everything the UI draws in one frame, back to front in canvas order. The render phase builds
/// it (ui::BuildDrawList) and hands it to the renderer, which maps design units into the window.
struct DrawList {
    std::vector<DrawQuad> quads;

    void Clear() { quads.clear(); }
    size_t size() const { return quads.size(); }

    bool empty() const { return quads.empty(); }
};

/// What differs between two frames' lists: nothing (the screen stands still), everything (the
/// lists differ in length), or an area holding the old and new places of every quad that
/// differs in geometry, texture or its version, uv, colour or clip.
struct FrameChange {
    enum class Kind { None, Area, All };
    Kind kind = Kind::All;
    Rect area;
};
FrameChange CompareFrames(const DrawList& before, const DrawList& after);

/// Collects every active canvas of the loaded scenes into `out` (cleared first), back to front.
/// Runs pending layout first so the list matches what the pointer hits.
void BuildDrawList(DrawList& out);

}  // namespace engine::ui
