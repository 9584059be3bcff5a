/*
 * Re-anchors layout rectangles by saving their geometry, changing the anchors and writing the
 * geometry back.
 */
#include "_Base/extensions/LayoutUtil.h"

namespace BaseFramework {

using engine::Vec2;
using engine::Vec3;

void LayoutUtil::ChangeAnchors(RectTransform* rt, Vec2 anchorMin, Vec2 anchorMax) {
    if (!rt) return;
    // The pivot's place in the parent is the transform's local position; keep it and the size.
    const Vec3 pivotAt = rt->transform().localPosition();
    const Vec2 size = rt->size();
    rt->SetAnchors(anchorMin, anchorMax);
    const engine::ui::Rect parent = rt->ParentRect();
    const Vec2 span{(anchorMax.x - anchorMin.x) * parent.width,
                    (anchorMax.y - anchorMin.y) * parent.height};
    // The size delta is what the rectangle has beyond its anchor span: 200 wide in a parent of
    // 1000 with anchors 0 and 1 needs 200 - 1000 = -800.
    rt->SetSizeDelta(size - span);
    rt->transform().SetLocalPosition(pivotAt);
}

void LayoutUtil::ChangePivot(RectTransform* rt, Vec2 pivot) {
    if (rt) rt->SetPivot(pivot);
}

// Anchors (0, 0) and (1, 1) give the pivot (0.5, 0.5).
void LayoutUtil::ChangeAnchorAndPivot(RectTransform* rt, Vec2 anchorMin, Vec2 anchorMax) {
    ChangeAnchors(rt, anchorMin, anchorMax);
    ChangePivot(rt, GetAdjustPivotFromAnchor(anchorMin, anchorMax));
}

}  // namespace BaseFramework
