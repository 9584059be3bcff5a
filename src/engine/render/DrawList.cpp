/*
 * Pairs two frames' quads by index and gathers where they differ. A differing pair contributes the
 * union of its old and new bounds, cut to the visible rectangle when one is given. That patch
 * feeds both a single enclosing area and a list of pieces that don't touch each other. Nothing is
 * kept between calls.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

namespace engine::render {

namespace {

// Floats are compared exactly, so even the smallest movement counts as a change.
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
    // Without clipping the clip rectangle has no effect, so a difference in it is ignored.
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
    // The clip is widened too, or it would cut the margin off again: a quad spanning x 10 to 20
    // with a clip ending at 15 reaches from 8 to 17.
    return q.clipped ? r.Intersect(Rect::MinMax(q.clip.xMin() - 2, q.clip.yMin() - 2,
                                                q.clip.xMax() + 2, q.clip.yMax() + 2))
                     : r;
}

Rect Union(const Rect& a, const Rect& b) {
    // A rectangle without extent is passed over, so its position can't stretch the result.
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    return Rect::MinMax(std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin()),
                        std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax()));
}

// Phrased as a negation so that a NaN size counts as empty too.
bool Empty(const Rect& r) {
    return !(r.width > 0 && r.height > 0);
}

bool Touch(const Rect& a, const Rect& b) {
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() &&
           b.yMin() <= a.yMax();
}

/// Adds `r` to the apart areas, merging every area it touches (and what the merge then
/// touches) into one.
void AddArea(std::vector<Rect>& areas, Rect r) {
    // A grown `r` may reach areas already passed, so each merge restarts the scan. With 0-2 and
    // 5-7 stored, adding 2-5 first gives 0-5, then 0-7. Every merge removes an entry, so the loop
    // ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            if (!Touch(areas[i], r)) continue;
            r = Union(r, areas[i]);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            merged = true;
            break;
        }
    }
    areas.push_back(r);
}

}  // namespace

FrameChange CompareFrames(const DrawList& before, const DrawList& after, const Rect* visible) {
    FrameChange change;
    if (before.size() != after.size()) return change;  // all
    Rect area;
    std::vector<Rect> areas;
    for (size_t i = 0; i < after.size(); ++i) {
        const DrawQuad& a = before.quads[i];
        const DrawQuad& b = after.quads[i];
        if (SameQuad(a, b)) continue;
        Rect changed = Union(Bounds(a), Bounds(b));
        if (visible) changed = changed.Intersect(*visible);
        // A change wholly outside `visible` ends here and leaves the kind at None if nothing else
        // differs.
        if (Empty(changed)) continue;
        area = Union(area, changed);
        AddArea(areas, changed);
    }
    change.kind = Empty(area) ? FrameChange::Kind::None : FrameChange::Kind::Area;
    change.area = area;
    // Many small pieces cost more in passes over the list than they save in pixels.
    if (areas.size() > FrameChange::kMaxAreas) areas.assign(1, area);
    change.areas = std::move(areas);
    return change;
}

}  // namespace engine::render
