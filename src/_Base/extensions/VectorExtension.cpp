/*
 * Computes plane and space geometry for callers who think in degrees: inputs are turned into
 * radians just before the trigonometry, and results back into degrees. The functions share no
 * state; the random ones advance the generator passed in. The arc and sector functions go through
 * the 2D PointOnArc, and the 3D versions reuse the 2D ones on x and y, then carry z along or treat
 * it separately.
 */
#include "_Base/extensions/VectorExtension.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace BaseFramework {

using engine::kDeg2Rad;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kRad2Deg = 180.0f / engine::kPi;

// The tolerance grows with the larger magnitude but never drops below one epsilon, so values near
// zero are compared absolutely. Around 1000 it is about 0.00012, enough to accept neighbouring
// floats there.
bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) <=
           std::numeric_limits<float>::epsilon() * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

}  // namespace

bool Vector2Extension::IsUniformScale(Vec2 v) {
    return NearlyEqual(v.x, v.y);
}

float Vector2Extension::Angle(Vec2 v) {
    // With signed zeros atan2 can return 180 degrees for a zero vector; this test keeps the answer
    // at 0.
    if (v.x == 0 && v.y == 0) return 0;
    return std::atan2(v.y, v.x) * kRad2Deg;
}

float Vector2Extension::Angle(Vec2 from, Vec2 to) {
    return std::fabs(SignedAngle(from, to));
}

float Vector2Extension::SignedAngle(Vec2 from, Vec2 to) {
    if ((from.x == 0 && from.y == 0) || (to.x == 0 && to.y == 0)) return 0;
    float cross = from.x * to.y - from.y * to.x;
    float dot = from.x * to.x + from.y * to.y;
    // Cross and dot both carry the factor of the two lengths, which cancels in atan2, so the
    // inputs need no normalising. From (1, 0) to (0, 2) gives cross 2, dot 0 and so 90.
    return std::atan2(cross, dot) * kRad2Deg;
}

Vec2 Vector2Extension::RotateBy(Vec2 v, float degrees) {
    float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 Vector2Extension::Clamp(Vec2 v, Vec2 min, Vec2 max) {
    // The bounds are sorted per axis because std::clamp is undefined when the low bound exceeds
    // the high one.
    return {std::clamp(v.x, std::min(min.x, max.x), std::max(min.x, max.x)),
            std::clamp(v.y, std::min(min.y, max.y), std::max(min.y, max.y))};
}

Vec2 Vector2Extension::ClampLength(Vec2 v, float maxLength) {
    float len = v.Length();
    // The zero test matters for a negative maxLength, where the division below would otherwise be
    // by zero. A longer vector such as (3, 4) with limit 2 is scaled by 2/5 to (1.2, 1.6); a
    // negative limit gives the zero vector.
    if (len <= maxLength || len == 0) return v;
    return v * (std::max(0.0f, maxLength) / len);
}

Vec2 Vector2Extension::PointOnArc(Vec2 centre, float radius, float degrees) {
    return centre + Vec2{std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)} * radius;
}

std::vector<Vec2> Vector2Extension::PointsOnArc(Vec2 centre, float radius, float fromDegrees,
                                                float toDegrees, int count) {
    std::vector<Vec2> out;
    if (count < 1) return out;
    // A single point is handled apart because the step below divides by count - 1.
    if (count == 1) return {PointOnArc(centre, radius, (fromDegrees + toDegrees) / 2)};
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // For 0 to 90 degrees and three points, t runs 0, 0.5, 1 and the angles are 0, 45, 90. An
        // arc of 0 to 360 therefore yields its start point twice.
        float t = static_cast<float>(i) / static_cast<float>(count - 1);
        out.push_back(PointOnArc(centre, radius, engine::Lerp(fromDegrees, toDegrees, t)));
    }
    return out;
}

Vec2 Vector2Extension::RandomInSector(Vec2 centre, float radius, float directionDegrees,
                                      float spreadDegrees, engine::Random& random) {
    float half = std::fabs(spreadDegrees) / 2;
    float angle = random.Range(directionDegrees - half, directionDegrees + half);
    // The square root spreads the points evenly over the area instead of piling them up at
    // the centre.
    float r = radius * std::sqrt(random.Value());
    return PointOnArc(centre, r, angle);
}

bool Vector3Extension::IsUniformScale(Vec3 v) {
    return NearlyEqual(v.x, v.y) && NearlyEqual(v.y, v.z);
}

float Vector3Extension::Angle(Vec3 from, Vec3 to) {
    float lf = from.Length(), lt = to.Length();
    if (lf == 0 || lt == 0) return 0;
    float cos = (from.x * to.x + from.y * to.y + from.z * to.z) / (lf * lt);
    // Rounding can push the quotient slightly past 1 for parallel vectors, and acos would then
    // return NaN.
    return std::acos(std::clamp(cos, -1.0f, 1.0f)) * kRad2Deg;
}

Vec3 Vector3Extension::RotateBy(Vec3 v, float degrees) {
    Vec2 r = Vector2Extension::RotateBy(v.xy(), degrees);
    return {r.x, r.y, v.z};
}

Vec3 Vector3Extension::Clamp(Vec3 v, Vec3 min, Vec3 max) {
    Vec2 xy = Vector2Extension::Clamp(v.xy(), min.xy(), max.xy());
    return {xy.x, xy.y, std::clamp(v.z, std::min(min.z, max.z), std::max(min.z, max.z))};
}

Vec3 Vector3Extension::PointOnArc(Vec3 centre, float radius, float degrees) {
    Vec2 p = Vector2Extension::PointOnArc(centre.xy(), radius, degrees);
    return {p.x, p.y, centre.z};
}

Vec3 Vector3Extension::PointOnSphere(Vec3 centre, float radius, float azimuthDegrees,
                                     float elevationDegrees) {
    float az = azimuthDegrees * kDeg2Rad, el = elevationDegrees * kDeg2Rad;
    return centre +
           Vec3{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)} * radius;
}

Vec3 Vector3Extension::RandomOnSphere(Vec3 centre, float radius, engine::Random& random) {
    // Uniform height and azimuth give a uniform surface (Archimedes' hat-box).
    float z = random.Range(-1.0f, 1.0f);
    float az = random.Range(0.0f, 360.0f);
    // The height z is the sine of the elevation, so asin recovers the angle, in degrees as
    // PointOnSphere expects; its own sine then restores z.
    return PointOnSphere(centre, radius, az, std::asin(z) / kDeg2Rad);
}

}  // namespace BaseFramework
