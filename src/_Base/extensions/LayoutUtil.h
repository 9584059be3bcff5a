#pragma once

// Anchor and pivot changes that keep a layout rectangle where it is on screen.

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

struct LayoutUtil {
    using RectTransform = engine::ui::RectTransform;
    using Vec2 = engine::Vec2;

    /// New anchors; the rectangle keeps its place and size in its parent.
    static void ChangeAnchors(RectTransform* rt, Vec2 anchorMin, Vec2 anchorMax);
    /// New pivot; the rectangle keeps its place.
    static void ChangePivot(RectTransform* rt, Vec2 pivot);
    /// The pivot that sits in the middle of the anchors.
    static Vec2 GetAdjustPivotFromAnchor(Vec2 anchorMin, Vec2 anchorMax) {
        return (anchorMin + anchorMax) * 0.5f;
    }
    /// New anchors and the pivot in their middle; the rectangle keeps its place.
    static void ChangeAnchorAndPivot(RectTransform* rt, Vec2 anchorMin, Vec2 anchorMax);
};

}  // namespace BaseFramework
