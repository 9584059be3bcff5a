/*
 * Measures objects for layout and writes the results into their RectTransforms. Measuring is
 * mutually recursive: PreferredSizeOf asks an object's own group, whose PreferredSize calls
 * PreferredSizeOf on its children, so nested groups add up from the leaves. Arrange and Fit do the
 * writing and start from the current rectangle, so a fitter must run before the group that divides
 * its room; ForceRebuildLayoutImmediate keeps that order. Groups and fitters are registered for
 * the late phase while enabled.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// The object itself counts, so a root gives 1 and null gives 0.
int DepthOf(const GameObject* o) {
    int d = 0;
    for (; o; o = o->parentObject()) ++d;
    return d;
}

bool Ignored(const GameObject* o) {
    if (!o->activeSelf()) return true;
    auto* le = o->GetComponent<LayoutElement>();
    return le && le->enabled() && le->ignoreLayout;
}

}  // namespace

// Later sources override earlier ones: the current rectangle, then an enabled group or, failing
// that, an enabled text beside a fitter, then the LayoutElement.
Vec2 PreferredSizeOf(GameObject* o) {
    auto* rt = RectTransform::Of(o);
    Vec2 size = rt ? rt->size() : Vec2{};
    bool fitted = false;
    if (auto* g = o->GetComponent<HorizontalOrVerticalLayoutGroup>(); g && g->enabled()) {
        size = g->PreferredSize();
        fitted = true;
    } else if (auto* t = o->GetComponent<Text>();
               t && t->enabled() && o->GetComponent<ContentSizeFitter>()) {
        size = t->preferredSize();
        fitted = true;
    }
    (void)fitted;
    if (auto* le = o->GetComponent<LayoutElement>(); le && le->enabled()) {
        // Zero is a real size here, and the axes are independent: a width of 0 with a height of -1
        // replaces x and keeps the measured y.
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    }
    return size;
}

int HorizontalOrVerticalLayoutGroup::layoutPriority() const {
    // A root group gets 101 and its child group 102, all above the fitter's 50 and the list view's
    // 10.
    return 100 + DepthOf(gameObject());
}

void HorizontalOrVerticalLayoutGroup::OnEnable() {
    RectTransform::Ensure(gameObject());
    Runtime().AddLate(this);
}

void HorizontalOrVerticalLayoutGroup::OnDisable() {
    Runtime().RemoveLate(this);
}

// For a column with padding 10 on all sides, spacing 5 and children of 100x20 and 80x30, main is
// 20 + 30 + 5 = 55 and cross is 100, which gives 120x75.
Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
    float main = 0, cross = 0;
    int n = 0;
    for (auto& child : gameObject()->children()) {
        if (Ignored(child.get()) || !RectTransform::Of(child.get())) continue;
        Vec2 p = PreferredSizeOf(child.get());
        main += vertical_ ? p.y : p.x;
        cross = std::max(cross, vertical_ ? p.x : p.y);
        ++n;
    }
    // Spacing lies between children only; without the guard an empty group would subtract one gap.
    if (n > 1) main += spacing * static_cast<float>(n - 1);
    if (vertical_)
        return {cross + padding.left + padding.right, main + padding.top + padding.bottom};
    return {main + padding.left + padding.right, cross + padding.top + padding.bottom};
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
    auto* self = RectTransform::Of(gameObject());
    if (!self) return;
    struct Entry {
        RectTransform* rt;
        Vec2 size;
        float flexible;
    };
    std::vector<Entry> items;
    for (auto& child : gameObject()->children()) {
        if (Ignored(child.get())) continue;
        auto* rt = RectTransform::Of(child.get());
        if (!rt) continue;
        Vec2 pref = PreferredSizeOf(child.get());
        Vec2 cur = rt->size();
        Vec2 s{childControlWidth ? pref.x : cur.x, childControlHeight ? pref.y : cur.y};
        float flex = 0;
        if (auto* le = child->GetComponent<LayoutElement>(); le && le->enabled())
            flex = vertical_ ? le->flexibleHeight : le->flexibleWidth;
        // An unset flexible value is -1, which would otherwise reduce the total weight and shrink
        // the child.
        items.push_back({rt, s, std::max(flex, 0.0f)});
    }
    // Reverses the placement order only; the sibling order stays as it is.
    if (reverseArrangement) std::reverse(items.begin(), items.end());

    Rect r = self->rect();
    Vec2 inner{r.width - padding.left - padding.right, r.height - padding.top - padding.bottom};
    const float innerMain = vertical_ ? inner.y : inner.x;
    const float innerCross = vertical_ ? inner.x : inner.y;
    const bool controlMain = vertical_ ? childControlHeight : childControlWidth;
    const bool controlCross = vertical_ ? childControlWidth : childControlHeight;
    const bool expandMain = vertical_ ? childForceExpandHeight : childForceExpandWidth;
    const bool expandCross = vertical_ ? childForceExpandWidth : childForceExpandHeight;

    float used = 0;
    for (auto& e : items) used += vertical_ ? e.size.y : e.size.x;
    if (items.size() > 1) used += spacing * static_cast<float>(items.size() - 1);
    // When the children need more than the inner size, spare is 0 and they run past the far edge
    // instead of shrinking.
    float spare = std::max(0.0f, innerMain - used);
    // Spare room goes to flexible children, or to all when expanding, else to the alignment.
    float flexTotal = 0;
    // Expanding gives each child a weight of at least 1. With 60 spare and flexible values 0 and
    // 2, the weights are 1 and 2 and the children gain 20 and 40.
    for (auto& e : items) flexTotal += expandMain ? std::max(e.flexible, 1.0f) : e.flexible;
    if (controlMain && flexTotal > 0 && spare > 0) {
        for (auto& e : items) {
            float f = expandMain ? std::max(e.flexible, 1.0f) : e.flexible;
            (vertical_ ? e.size.y : e.size.x) += spare * f / flexTotal;
        }
        // The children have absorbed the room, so the alignment must not shift them by it again.
        spare = 0;
    }
    // The alignment is read as a 3x3 grid, row by row: value 5 is column 2, row 1, so factors 1
    // across and 0.5 down.
    int col = static_cast<int>(childAlignment) % 3;
    int row = static_cast<int>(childAlignment) / 3;
    float mainAlign = vertical_ ? row * 0.5f : col * 0.5f;
    float crossAlign = vertical_ ? col * 0.5f : row * 0.5f;

    float pos = (vertical_ ? padding.top : padding.left) + spare * mainAlign;
    for (auto& e : items) {
        float crossSize = vertical_ ? e.size.x : e.size.y;
        if (controlCross && expandCross) crossSize = innerCross;
        if (vertical_)
            e.size.x = crossSize;
        else
            e.size.y = crossSize;
        // Anchor every child at the group's top-left corner and place its rectangle.
        if (e.rt->anchorMin() != Vec2{0, 1} || e.rt->anchorMax() != Vec2{0, 1})
            e.rt->SetAnchors({0, 1}, {0, 1});
        // With both anchors on one point the size delta is the full size, so the anchors are set
        // first. The position comes last because it depends on the final size.
        e.rt->SetSizeDelta(e.size);
        float crossPos =
            (vertical_ ? padding.left : padding.top) + (innerCross - crossSize) * crossAlign;
        float left = vertical_ ? crossPos : pos;
        float top = vertical_ ? pos : crossPos;
        Vec2 pv = e.rt->pivot();
        // Converts a top-left offset, y down, to a pivot position, y up. Left 10, top 20, size
        // 100x40 and a centred pivot give (60, -40).
        e.rt->SetAnchoredPosition({left + pv.x * e.size.x, -(top + (1 - pv.y) * e.size.y)});
        pos += (vertical_ ? e.size.y : e.size.x) + spacing;
    }
}

void ContentSizeFitter::OnEnable() {
    RectTransform::Ensure(gameObject());
    Runtime().AddLate(this);
}

void ContentSizeFitter::OnDisable() {
    Runtime().RemoveLate(this);
}

// An enabled group takes precedence over a text, and with neither the rectangle is left alone. A
// LayoutElement on the object is not consulted.
void ContentSizeFitter::Fit() {
    auto* rt = RectTransform::Of(gameObject());
    if (!rt) return;
    Vec2 pref;
    if (auto* g = GetComponent<HorizontalOrVerticalLayoutGroup>(); g && g->enabled())
        pref = g->PreferredSize();
    else if (auto* t = GetComponent<Text>(); t && t->enabled())
        pref = t->preferredSize();
    else
        return;
    if (horizontalFit == FitMode::PreferredSize && rt->size().x != pref.x)
        rt->SetSizeWithCurrentAnchors(0, pref.x);
    if (verticalFit == FitMode::PreferredSize && rt->size().y != pref.y)
        rt->SetSizeWithCurrentAnchors(1, pref.y);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    // Handles are resolved again just before use, so a component that dies during the rebuild is
    // skipped.
    std::vector<Handle<Component>> fitters, groups;
    root->gameObject()->VisitSubtree(false, [&](const GameObject& o) {
        for (auto* f : o.GetComponents<ContentSizeFitter>())
            if (f->enabled()) fitters.emplace_back(f);
        for (auto* g : o.GetComponents<HorizontalOrVerticalLayoutGroup>())
            if (g->enabled()) groups.emplace_back(g);
        return true;
    });
    for (auto& f : fitters)
        if (auto* c = dynamic_cast<ContentSizeFitter*>(f.Get())) c->Fit();
    for (auto& g : groups)
        if (auto* c = dynamic_cast<HorizontalOrVerticalLayoutGroup*>(g.Get())) c->Arrange();
}

}  // namespace engine::ui
