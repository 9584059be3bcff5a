#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::render {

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

/// Everything drawn in one frame, back to front. The UI builds it (ui::BuildDrawList) and the
/// render phase hands it to the renderer, which maps design units into the window.
struct DrawList {
    std::vector<DrawQuad> quads;

    void Clear() { quads.clear(); }
    size_t size() const { return quads.size(); }

    bool empty() const { return quads.empty(); }
};

/// What differs between two frames' lists: nothing (the screen stands still), everything (the
/// lists differ in length), or an area holding the old and new places of every quad that
/// differs in geometry, texture or its version, uv, colour or clip. With `visible`, only what
/// changes inside it counts: everything is clipped to the canvas, so an animation wholly off
/// the canvas (an egg waiting beside the screen for its next flight) shows nothing new and must
/// not keep an idle window awake. `areas` splits `area` into apart pieces (at most
/// kMaxAreas), so a hand nodding at the bottom and a badge pulsing at the top redraw two small
/// patches, not the screen between them.
struct FrameChange {
    static constexpr size_t kMaxAreas = 4;
    enum class Kind { None, Area, All };
    Kind kind = Kind::All;
    Rect area;
    std::vector<Rect> areas;
};
FrameChange CompareFrames(const DrawList& before, const DrawList& after,
                          const Rect* visible = nullptr);

}  // namespace engine::render
