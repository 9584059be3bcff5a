#pragma once

// Curves through points: a Catmull-Rom spline through a path and cubic Bezier curves.

#include <vector>

#include "engine/core/Math.h"

namespace BaseFramework {

struct LineUtil {
    using Vec3 = engine::Vec3;

    /// The path with one extra control point at each end, mirrored from its neighbour, as the
    /// spline of Interp needs; a closed path (first point equal to the last) wraps around
    /// instead. Paths of fewer than two points come back as they are.
    static std::vector<Vec3> PathControlPointGenerator(const std::vector<Vec3>& path);
    /// The Catmull-Rom spline through control points (from PathControlPointGenerator) at
    /// t in [0, 1]: t = 0 is the first path point, t = 1 the last, and the path points lie at
    /// even steps of t. Fewer than four control points give the first one (or the origin).
    static Vec3 Interp(const std::vector<Vec3>& controlPoints, float t);
    /// `pointsPerSegment` points for every segment of the path, on that spline, from the first
    /// path point to the last, passing through every path point. Paths of fewer than two points
    /// come back as they are.
    static std::vector<Vec3> GetSmoothPoints(const std::vector<Vec3>& path,
                                             int pointsPerSegment = 10);
    /// The cubic Bezier curve of p0..p3 at t in [0, 1].
    static Vec3 CalculateCubicBezierPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);
    /// `segmentNum` + 1 points of that curve, from p0 to p3 (none for a count below one).
    static std::vector<Vec3> GetBeizerList(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, int segmentNum);
};

}  // namespace BaseFramework
