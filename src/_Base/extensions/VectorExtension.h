#pragma once

// Vector helpers: component replacement, offsets, per-axis scaling, conversions, angles,
// rotation, clamping and points on arcs, sectors and spheres. Angles are in degrees, counted
// counter-clockwise from the x axis; rotations turn about the view (z) axis. Random points draw
// from the application's one random source.
//
// The engine has no physics, so there are no collider queries or ray casts here; the interface's
// own hit test is EventSystemExtension.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace BaseFramework {

struct Vector2Extension {
    using Vec2 = engine::Vec2;
    using Vec3 = engine::Vec3;

    static Vec2 NewX(Vec2 v, float x) { return {x, v.y}; }
    static Vec2 NewY(Vec2 v, float y) { return {v.x, y}; }
    static Vec2 AddX(Vec2 v, float dx) { return {v.x + dx, v.y}; }
    static Vec2 AddY(Vec2 v, float dy) { return {v.x, v.y + dy}; }
    static Vec2 Offset(Vec2 v, float dx, float dy) { return {v.x + dx, v.y + dy}; }
    static Vec2 ScaleX(Vec2 v, float s) { return {v.x * s, v.y}; }
    static Vec2 ScaleY(Vec2 v, float s) { return {v.x, v.y * s}; }
    static Vec2 Scale(Vec2 v, Vec2 s) { return {v.x * s.x, v.y * s.y}; }
    static Vec3 ToVector3(Vec2 v, float z = 0) { return {v.x, v.y, z}; }
    /// Both components equal (within a float epsilon).
    static bool IsUniformScale(Vec2 v);

    /// Direction of the vector from the x axis, in (-180, 180]; 0 for the zero vector.
    static float Angle(Vec2 v);
    /// Unsigned angle between two directions, in [0, 180]; 0 when either is zero.
    static float Angle(Vec2 from, Vec2 to);
    /// Angle turning `from` onto `to`, counter-clockwise positive, in (-180, 180].
    static float SignedAngle(Vec2 from, Vec2 to);
    /// The vector turned by `degrees` counter-clockwise.
    static Vec2 RotateBy(Vec2 v, float degrees);
    /// The vector turned by `degrees` about `pivot`.
    static Vec2 RotateBy(Vec2 v, float degrees, Vec2 pivot) {
        return RotateBy(v - pivot, degrees) + pivot;
    }
    /// Each component kept within [min, max] of its axis.
    static Vec2 Clamp(Vec2 v, Vec2 min, Vec2 max);
    /// The vector shortened to `maxLength` when longer.
    static Vec2 ClampLength(Vec2 v, float maxLength);

    /// The point at `degrees` on the circle of `radius` about `centre`.
    static Vec2 PointOnArc(Vec2 centre, float radius, float degrees);
    /// `count` points evenly spread on the arc from `fromDegrees` to `toDegrees`, both ends
    /// included (one point: the middle of the arc; none for a count below one).
    static std::vector<Vec2> PointsOnArc(Vec2 centre, float radius, float fromDegrees,
                                         float toDegrees, int count);
    /// A random point of the sector of `radius` about `centre` opening `spreadDegrees` around
    /// `directionDegrees`, uniform over its area.
    static Vec2 RandomInSector(Vec2 centre, float radius, float directionDegrees,
                               float spreadDegrees, engine::Random& random);
};

struct Vector3Extension {
    using Vec2 = engine::Vec2;
    using Vec3 = engine::Vec3;

    static Vec3 NewX(Vec3 v, float x) { return {x, v.y, v.z}; }
    static Vec3 NewY(Vec3 v, float y) { return {v.x, y, v.z}; }
    static Vec3 NewZ(Vec3 v, float z) { return {v.x, v.y, z}; }
    static Vec3 NewXY(Vec3 v, float x, float y) { return {x, y, v.z}; }
    static Vec3 NewXZ(Vec3 v, float x, float z) { return {x, v.y, z}; }
    static Vec3 NewYZ(Vec3 v, float y, float z) { return {v.x, y, z}; }
    static Vec3 AddX(Vec3 v, float dx) { return {v.x + dx, v.y, v.z}; }
    static Vec3 AddY(Vec3 v, float dy) { return {v.x, v.y + dy, v.z}; }
    static Vec3 AddZ(Vec3 v, float dz) { return {v.x, v.y, v.z + dz}; }
    static Vec3 Offset(Vec3 v, float dx, float dy, float dz = 0) {
        return {v.x + dx, v.y + dy, v.z + dz};
    }
    static Vec3 ScaleX(Vec3 v, float s) { return {v.x * s, v.y, v.z}; }
    static Vec3 ScaleY(Vec3 v, float s) { return {v.x, v.y * s, v.z}; }
    static Vec3 ScaleZ(Vec3 v, float s) { return {v.x, v.y, v.z * s}; }
    static Vec3 Scale(Vec3 v, Vec3 s) { return {v.x * s.x, v.y * s.y, v.z * s.z}; }
    static Vec2 ToVector2(Vec3 v) { return v.xy(); }
    /// x and z as a plane vector (ground-plane positions).
    static Vec2 ToVector2XZ(Vec3 v) { return {v.x, v.z}; }
    /// All three components equal (within a float epsilon).
    static bool IsUniformScale(Vec3 v);

    /// Unsigned angle between two directions, in [0, 180]; 0 when either is zero.
    static float Angle(Vec3 from, Vec3 to);
    /// The vector turned by `degrees` about the view (z) axis.
    static Vec3 RotateBy(Vec3 v, float degrees);
    static Vec3 Clamp(Vec3 v, Vec3 min, Vec3 max);

    /// The point at `degrees` on the circle of `radius` about `centre`, in the centre's plane.
    static Vec3 PointOnArc(Vec3 centre, float radius, float degrees);
    /// The point of the sphere of `radius` about `centre` at `azimuthDegrees` around the z axis
    /// (from x) and `elevationDegrees` above the x-y plane.
    static Vec3 PointOnSphere(Vec3 centre, float radius, float azimuthDegrees,
                              float elevationDegrees);
    /// A random point on that sphere, uniform over its surface.
    static Vec3 RandomOnSphere(Vec3 centre, float radius, engine::Random& random);
};

}  // namespace BaseFramework
