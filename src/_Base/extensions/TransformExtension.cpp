/*
 * Wraps engine transforms and layout rectangles in calls that accept a null receiver and can be
 * chained. Setters for one axis read the current vector, swap one component and write the whole
 * vector back. Layout calls on a plain transform first look up its rectangle through RectOf and do
 * nothing when there is none. Operations over children work on a list taken beforehand by
 * Children, so callbacks can change the hierarchy without upsetting the loop. Hit testing builds
 * on GetWordRect, which works out a world rectangle from size, scale and centre.
 */
#include "_Base/extensions/TransformExtension.h"

#include <vector>

#include "_Base/log/Log.h"

namespace BaseFramework {

using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
using engine::ui::RectTransform;

namespace {

// Null stands both for a missing transform and for an object without a layout rectangle, so
// callers need just one check.
RectTransform* RectOf(const Transform* t) {
    return t ? RectTransform::Of(t->gameObject()) : nullptr;
}

// Copies the direct children in sibling order. `t` must not be null; the callers check that first.
std::vector<Transform*> Children(const Transform* t) {
    std::vector<Transform*> out;
    for (size_t i = 0; i < t->childCount(); ++i) out.push_back(t->GetChild(i));
    return out;
}

}  // namespace

Transform* TransformExtension::LocalPosition(Transform* t, Vec3 p) {
    if (t) t->SetLocalPosition(p);
    return t;
}
Transform* TransformExtension::LocalPositionX(Transform* t, float x) {
    // The engine setter takes a full vector, so y and z are read back and passed on unchanged. The
    // other one-axis setters follow the same pattern.
    if (t) t->SetLocalPosition({x, t->localPosition().y, t->localPosition().z});
    return t;
}
Transform* TransformExtension::LocalPositionY(Transform* t, float y) {
    if (t) t->SetLocalPosition({t->localPosition().x, y, t->localPosition().z});
    return t;
}
Transform* TransformExtension::LocalPositionZ(Transform* t, float z) {
    if (t) t->SetLocalPosition({t->localPosition().x, t->localPosition().y, z});
    return t;
}

Vec2 TransformExtension::AnchoredPosition(const Transform* t) {
    auto* rt = RectOf(t);
    return rt ? rt->anchoredPosition() : Vec2{};
}
Transform* TransformExtension::AnchoredPosition(Transform* t, Vec2 p) {
    if (auto* rt = RectOf(t)) rt->SetAnchoredPosition(p);
    return t;
}
Transform* TransformExtension::AnchoredPositionX(Transform* t, float x) {
    if (auto* rt = RectOf(t)) rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
    return t;
}
Transform* TransformExtension::AnchoredPositionY(Transform* t, float y) {
    if (auto* rt = RectOf(t)) rt->SetAnchoredPosition({rt->anchoredPosition().x, y});
    return t;
}

Transform* TransformExtension::LocalRotation(Transform* t, float degrees) {
    if (t) t->SetLocalRotation(degrees);
    return t;
}

Transform* TransformExtension::LocalScale(Transform* t, Vec3 s) {
    if (t) t->SetLocalScale(s);
    return t;
}
Transform* TransformExtension::LocalScaleX(Transform* t, float x) {
    if (t) t->SetLocalScale({x, t->localScale().y, t->localScale().z});
    return t;
}
Transform* TransformExtension::LocalScaleY(Transform* t, float y) {
    if (t) t->SetLocalScale({t->localScale().x, y, t->localScale().z});
    return t;
}
Transform* TransformExtension::LocalScaleZ(Transform* t, float z) {
    if (t) t->SetLocalScale({t->localScale().x, t->localScale().y, z});
    return t;
}

Transform* TransformExtension::Position(Transform* t, Vec3 p) {
    if (t) t->SetPosition(p);
    return t;
}
Transform* TransformExtension::PositionX(Transform* t, float x) {
    // Works on the world axis, so under a rotated or scaled parent this can change more than one
    // local component.
    if (t) t->SetPosition({x, t->position().y, t->position().z});
    return t;
}
Transform* TransformExtension::PositionY(Transform* t, float y) {
    if (t) t->SetPosition({t->position().x, y, t->position().z});
    return t;
}
Transform* TransformExtension::PositionZ(Transform* t, float z) {
    if (t) t->SetPosition({t->position().x, t->position().y, z});
    return t;
}
Transform* TransformExtension::Rotation(Transform* t, float worldDegrees) {
    if (t) t->SetRotation(worldDegrees);
    return t;
}

Transform* TransformExtension::Reset(Transform* t) {
    if (!t) return t;
    // These are local values: the object lands on its parent's origin and still inherits the
    // parent's rotation and scale.
    t->SetLocalPosition(Vec3{});
    t->SetLocalRotation(0);
    t->SetLocalScale(Vec3::One());
    return t;
}

Transform* TransformExtension::DestroyAllChildren(Transform* t, float delay) {
    if (!t) return t;
    // Even with a delay of 0 the children live until the end of the frame, so code that runs right
    // after this call must not count on their being gone.
    for (Transform* child : Children(t)) GameObject::Destroy(child->gameObject(), delay);
    return t;
}

Transform* TransformExtension::SetActiveAllChildren(Transform* t, bool active, bool recursive) {
    if (!t) return t;
    // Collected first: activation hooks may add or move children.
    for (Transform* child : Children(t)) {
        // A parent is switched before its descendants. Its own children are collected after that,
        // so the recursion also reaches those its activation hooks have just added.
        child->gameObject()->SetActive(active);
        if (recursive) SetActiveAllChildren(child, active, true);
    }
    return t;
}

Transform* TransformExtension::FindChild(const Transform* t, std::string_view path) {
    return t ? t->Find(path) : nullptr;
}

Transform* TransformExtension::FindChild(const Transform* t, const Predicate& predicate) {
    if (!t) return nullptr;
    // Looks at direct children only, unlike the path overload. The empty predicate is tested first
    // because calling an empty std::function throws.
    for (Transform* child : Children(t))
        if (!predicate || predicate(child)) return child;
    return nullptr;
}

Transform* TransformExtension::FindFirstActiveChild(const Transform* t,
                                                    const Predicate& predicate) {
    // The lambda is never an empty predicate, so FindChild always applies the activity test.
    // activeSelf is the object's own flag: a child switched on under an inactive parent still
    // counts as active.
    return FindChild(t, [&](Transform* c) {
        return c->gameObject()->activeSelf() && (!predicate || predicate(c));
    });
}

Transform* TransformExtension::FindFirstInactiveChild(const Transform* t,
                                                      const Predicate& predicate) {
    return FindChild(t, [&](Transform* c) {
        return !c->gameObject()->activeSelf() && (!predicate || predicate(c));
    });
}

Transform* TransformExtension::CopyInfo(Transform* t, const Transform* target) {
    // Local values are relative to the parent, so the parent is matched first. World placement
    // need not be kept, as the three setters overwrite it. If the engine refuses the parent, the
    // local values are still copied, under the old one.
    if (!t || !target || t == target) return t;
    // The engine refuses (and logs) a parent inside this object's own tree.
    if (target->parent() != t->parent()) t->SetParent(target->parent(), false);
    t->SetLocalPosition(target->localPosition());
    t->SetLocalRotation(target->localRotation());
    t->SetLocalScale(target->localScale());
    return t;
}

std::string TransformExtension::GetPath(const Transform* t) {
    if (!t) return {};
    std::string path = t->gameObject()->name();
    // Walks upwards and puts each name in front: "Button", then "Panel/Button", then
    // "UI/Panel/Button". There is no leading slash.
    for (const Transform* p = t->parent(); p; p = p->parent())
        path = p->gameObject()->name() + "/" + path;
    return path;
}

Transform* TransformExtension::Parent(Transform* t, Transform* parent, bool keepWorld) {
    if (t) t->SetParent(parent, keepWorld);
    return t;
}

Transform* TransformExtension::LastSibling(Transform* t) {
    if (t) t->SetAsLastSibling();
    return t;
}
Transform* TransformExtension::FirstSibling(Transform* t) {
    if (t) t->SetAsFirstSibling();
    return t;
}
Transform* TransformExtension::SiblingIndex(Transform* t, size_t index) {
    if (t) t->SetSiblingIndex(index);
    return t;
}

Transform* TransformExtension::SetSizeDelta(Transform* t, Vec2 size) {
    if (auto* rt = RectOf(t)) rt->SetSizeDelta(size);
    return t;
}

std::optional<engine::ui::Rect> TransformExtension::GetWordRect(const Transform* t) {
    auto* rt = RectOf(t);
    if (!rt) {
        Log::E("TransformExtension", "[GetWordRect] transform is null");
        return std::nullopt;
    }
    Vec3 scale = t->lossyScale();
    // Rotation is left out, so the result is an axis-aligned box. A size of 100 x 50 at scale 2
    // centred on (10, 20) becomes 200 x 100 with its minimum corner at (-90, -30).
    Vec2 size{rt->size().x * scale.x, rt->size().y * scale.y};
    Vec2 centre = t->TransformPoint(Vec3(rt->rect().center())).xy();
    return engine::ui::Rect{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

bool TransformExtension::IsPositionIn(const Transform* t, Vec2 position, bool /*worldSpace*/,
                                      float rectScale) {
    auto rect = GetWordRect(t);
    if (!rect) return false;
    // Half the size is scaled, so the box grows evenly about its centre: a width of 200 with
    // `rectScale` 1.5 reaches 150 to each side. Points on the edge count as inside.
    Vec2 half = rect->size() * (rectScale / 2);
    Vec2 c = rect->center();
    return position.x >= c.x - half.x && position.x <= c.x + half.x && position.y >= c.y - half.y &&
           position.y <= c.y + half.y;
}

Vec2 RectTransformExtension::RelativePosition(const RectTransform* rt,
                                              const engine::Transform* relativeTo) {
    if (!rt) return {};
    Vec3 world = rt->transform().position();
    // The full world point goes through the conversion, and z is dropped only afterwards.
    return relativeTo ? relativeTo->InverseTransformPoint(world).xy() : world.xy();
}

Vec2 RectTransformExtension::GetWorldSize(const RectTransform* rt) {
    if (!rt) return {};
    Vec3 s = rt->transform().lossyScale();
    // The same product as in GetWordRect, but a missing rectangle gives zero without an error
    // line.
    return {rt->size().x * s.x, rt->size().y * s.y};
}

RectTransform* RectTransformExtension::AnchorPosX(RectTransform* rt, float x) {
    if (rt) rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
    return rt;
}
RectTransform* RectTransformExtension::AnchorPosY(RectTransform* rt, float y) {
    if (rt) rt->SetAnchoredPosition({rt->anchoredPosition().x, y});
    return rt;
}
RectTransform* RectTransformExtension::SetSizeWidth(RectTransform* rt, float width) {
    // The first argument picks the axis: 0 for the width, 1 for the height.
    if (rt) rt->SetSizeWithCurrentAnchors(0, width);
    return rt;
}
RectTransform* RectTransformExtension::SetSizeHeight(RectTransform* rt, float height) {
    if (rt) rt->SetSizeWithCurrentAnchors(1, height);
    return rt;
}
RectTransform* RectTransformExtension::SetSize(RectTransform* rt, Vec2 size) {
    if (rt) rt->SetSize(size);
    return rt;
}

Vec3 RectTransformExtension::GetCenterPosition(const RectTransform* rt) {
    if (!rt) return {};
    // The rectangle's centre is a local point and has to pass through the transform. With the
    // pivot on the left edge, a width of 100 and no scaling or rotation, it lies 50 to the right
    // of the transform's position.
    return rt->transform().TransformPoint(Vec3(rt->rect().center()));
}

}  // namespace BaseFramework
