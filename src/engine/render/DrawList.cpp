/*
 * Works out how much of the screen a new frame changes by comparing two draw lists quad by quad at
 * the same index. Lists of different length count as wholly changed. Otherwise the bounds of each
 * differing pair are merged into one rectangle, which may then be cut to the visible part.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

namespace engine::render {

namespace {

bool SameQuad(const DrawQuad& a, const DrawQuad& b) {
    for (int i = 0; i < 4; ++i)
        if (a.corners[i].x != b.corners[i].x || a.corners[i].y != b.corners[i].y) return false;
    if (a.texture != b.texture) return false;
    if (a.texture && a.texture->version() != b.texture->version()) return false;
    if (a.uv.u0 != b.uv.u0 || a.uv.v0 != b.uv.v0 || a.uv.u1 != b.uv.u1 || a.uv.v1 != b.uv.v1)
        return false;
    if (a.color.r != b.color.r || a.color.g != b.color.g || a.color.b != b.color.b ||
        a.color.a != b.color.a)
        return false;
    // A clip rectangle on an unclipped quad has no effect on drawing, so it is compared only when
    // clipping is on.
    return a.clipped == b.clipped && (!a.clipped || a.clip == b.clip);
}

/// Where a quad can touch pixels, with a margin for rounding to whole pixels.
Rect Bounds(const DrawQuad& q) {
    float x0 = q.corners[0].x, y0 = q.corners[0].y, x1 = x0, y1 = y0;
    for (const Vec2& c : q.corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    Rect r = Rect::MinMax(x0 - 2, y0 - 2, x1 + 2, y1 + 2);
    return q.clipped ? r.Intersect(Rect::MinMax(q.clip.xMin() - 2, q.clip.yMin() - 2,
                                                q.clip.xMax() + 2, q.clip.yMax() + 2))
                     : r;
}

Rect Union(const Rect& a, const Rect& b) {
    // An empty rectangle adds nothing; without these checks the empty starting area would stretch
    // the result to its own position.
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    return Rect::MinMax(std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin()),
                        std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax()));
}

}  // namespace

FrameChange CompareFrames(const DrawList& before, const DrawList& after, const Rect* visible) {
    FrameChange change;
    if (before.size() != after.size()) return change;  // all
    Rect area;
    for (size_t i = 0; i < after.size(); ++i) {
        const DrawQuad& a = before.quads[i];
        const DrawQuad& b = after.quads[i];
        if (SameQuad(a, b)) continue;
        // Both places count: a quad moving from x 10..20 to 50..60 gives 8..62 with the margin, so
        // its old spot is covered too.
        area = Union(area, Union(Bounds(a), Bounds(b)));
    }
    if (visible) area = area.Intersect(*visible);
    change.kind =
        area.width > 0 && area.height > 0 ? FrameChange::Kind::Area : FrameChange::Kind::None;
    change.area = area;
    return change;
}

}  // namespace engine::render
