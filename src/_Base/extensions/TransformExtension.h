#pragma once

// Getters and chaining setters on transforms and layout rectangles. Every setter returns its
// receiver so calls nest into a chain; every member does nothing (a getter gives the zero value,
// a setter returns the null receiver) when the receiver is missing. Hold objects that may die in
// engine handles and pass `handle.Get()`: a destroyed object then arrives as a missing one.
//
// Rotation in this engine is one angle about the view axis, so Euler angles are (0, 0, angle):
// setting them takes the z angle only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace BaseFramework {

struct TransformExtension {
    using Transform = engine::Transform;
    using Vec2 = engine::Vec2;
    using Vec3 = engine::Vec3;
    using Predicate = std::function<bool(Transform*)>;

    // Local position.
    static Vec3 LocalPosition(const Transform* t) { return t ? t->localPosition() : Vec3{}; }
    static Transform* LocalPosition(Transform* t, Vec3 p);
    static Transform* LocalPositionX(Transform* t, float x);
    static Transform* LocalPositionY(Transform* t, float y);
    static Transform* LocalPositionZ(Transform* t, float z);
    static Transform* LocalPositionReset(Transform* t) { return LocalPosition(t, Vec3{}); }

    // Anchored position of the object's layout rectangle (zero / unchanged without one).
    static Vec2 AnchoredPosition(const Transform* t);
    static Transform* AnchoredPosition(Transform* t, Vec2 p);
    static Transform* AnchoredPositionX(Transform* t, float x);
    static Transform* AnchoredPositionY(Transform* t, float y);

    // Local rotation (degrees about the view axis) and its Euler form.
    static float LocalRotation(const Transform* t) { return t ? t->localRotation() : 0.0f; }
    static Transform* LocalRotation(Transform* t, float degrees);
    static Vec3 LocalEulerAngles(const Transform* t) { return {0, 0, LocalRotation(t)}; }
    static Transform* LocalEulerAngles(Transform* t, Vec3 euler) {
        return LocalRotation(t, euler.z);
    }

    // Local scale.
    static Vec3 LocalScale(const Transform* t) { return t ? t->localScale() : Vec3{}; }
    static Transform* LocalScale(Transform* t, Vec3 s);
    static Transform* LocalScale(Transform* t, float s) { return LocalScale(t, Vec3{s, s, s}); }
    static Transform* LocalScaleX(Transform* t, float x);
    static Transform* LocalScaleY(Transform* t, float y);
    static Transform* LocalScaleZ(Transform* t, float z);
    static Transform* LocalScaleReset(Transform* t) { return LocalScale(t, Vec3::One()); }

    // World position, rotation and scale.
    static Vec3 Position(const Transform* t) { return t ? t->position() : Vec3{}; }
    static Transform* Position(Transform* t, Vec3 p);
    static Transform* PositionX(Transform* t, float x);
    static Transform* PositionY(Transform* t, float y);
    static Transform* PositionZ(Transform* t, float z);
    static Transform* PositionReset(Transform* t) { return Position(t, Vec3{}); }
    static float Rotation(const Transform* t) { return t ? t->rotation() : 0.0f; }
    static Transform* Rotation(Transform* t, float worldDegrees);
    static Vec3 LossyScale(const Transform* t) { return t ? t->lossyScale() : Vec3{}; }

    /// Local position zero, no rotation, scale one.
    static Transform* Reset(Transform* t);
    /// Destroys every child after `delay` seconds (0: at the end of the frame).
    static Transform* DestroyAllChildren(Transform* t, float delay = 0);
    /// Activates or deactivates every child; with `recursive` their descendants too.
    static Transform* SetActiveAllChildren(Transform* t, bool active, bool recursive = false);

    /// A descendant by a '/'-separated path of names.
    static Transform* FindChild(const Transform* t, std::string_view path);
    /// The first child the predicate accepts; the first child when there is no predicate.
    static Transform* FindChild(const Transform* t, const Predicate& predicate);
    /// The first child that is active itself (and accepted by the predicate, when given).
    static Transform* FindFirstActiveChild(const Transform* t, const Predicate& predicate = {});
    static Transform* FindFirstInactiveChild(const Transform* t, const Predicate& predicate = {});

    /// Takes the target's parent, local position, rotation and scale.
    static Transform* CopyInfo(Transform* t, const Transform* target);
    /// Names from the root down, joined by "/".
    static std::string GetPath(const Transform* t);
    /// Moves under `parent` (null: the scene root), keeping the world placement when asked.
    static Transform* Parent(Transform* t, Transform* parent, bool keepWorld = true);
    static Transform* LastSibling(Transform* t);
    static Transform* FirstSibling(Transform* t);
    static Transform* SiblingIndex(Transform* t, size_t index);
    /// Only on objects with a layout rectangle; others are left alone.
    static Transform* SetSizeDelta(Transform* t, Vec2 size);

    /// The world rectangle of the object's layout rectangle: its size times the lossy scale,
    /// centred where the rectangle's centre is in the world. Absent, with an error line
    /// "[GetWordRect] transform is null", for an object without a layout rectangle.
    static std::optional<engine::ui::Rect> GetWordRect(const Transform* t);
    /// Whether a position lies in that rectangle scaled by `rectScale` about its centre.
    /// Screen points map one to one onto the UI's world plane, so `worldSpace` changes nothing
    /// here; it is kept for callers that say which one they pass.
    static bool IsPositionIn(const Transform* t, Vec2 position, bool worldSpace = false,
                             float rectScale = 1.0f);
};

struct RectTransformExtension {
    using RectTransform = engine::ui::RectTransform;
    using Vec2 = engine::Vec2;

    /// Where the rectangle's pivot lies in `relativeTo`'s local space (world position without
    /// a reference).
    static Vec2 RelativePosition(const RectTransform* rt, const engine::Transform* relativeTo);
    /// Size times the lossy scale.
    static Vec2 GetWorldSize(const RectTransform* rt);
    static float AnchorPosX(const RectTransform* rt) { return rt ? rt->anchoredPosition().x : 0; }
    static float AnchorPosY(const RectTransform* rt) { return rt ? rt->anchoredPosition().y : 0; }
    static RectTransform* AnchorPosX(RectTransform* rt, float x);
    static RectTransform* AnchorPosY(RectTransform* rt, float y);
    /// Sizes whatever the anchors are (a stretched rectangle gets the size delta it needs).
    static RectTransform* SetSizeWidth(RectTransform* rt, float width);
    static RectTransform* SetSizeHeight(RectTransform* rt, float height);
    static RectTransform* SetSize(RectTransform* rt, Vec2 size);
    /// The world position of the rectangle's centre (not of its pivot).
    static engine::Vec3 GetCenterPosition(const RectTransform* rt);
};

}  // namespace BaseFramework
