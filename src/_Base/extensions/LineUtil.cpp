/*
 * Samples smooth curves into point lists. GetSmoothPoints pads the path with
 * PathControlPointGenerator and evaluates Interp at even steps, while GetBeizerList does the same
 * stepping over a single cubic Bezier.
 */
#include "_Base/extensions/LineUtil.h"

#include <algorithm>
#include <cmath>

namespace BaseFramework {

using engine::Vec3;

std::vector<Vec3> LineUtil::PathControlPointGenerator(const std::vector<Vec3>& path) {
    const size_t n = path.size();
    if (n < 2) return path;
    std::vector<Vec3> out;
    out.reserve(n + 2);
    const bool closed = n > 2 && path.front() == path.back();
    // An open path starting 0, 1 gets -1 in front. A closed path A B C A becomes C A B C A B, so
    // the curve passes its seam without a kink.
    out.push_back(closed ? path[n - 2] : path[0] + (path[0] - path[1]));
    out.insert(out.end(), path.begin(), path.end());
    out.push_back(closed ? path[1] : path[n - 1] + (path[n - 1] - path[n - 2]));
    return out;
}

Vec3 LineUtil::Interp(const std::vector<Vec3>& pts, float t) {
    if (pts.size() < 4) return pts.empty() ? Vec3{} : pts.front();
    const int sections = static_cast<int>(pts.size()) - 3;
    t = std::clamp(t, 0.0f, 1.0f);
    // The last section is the limit because t = 1 would otherwise index past the end. With 5
    // points there are 2 sections: t = 0.75 gives section 1 and u = 0.5, and t = 1 gives section 1
    // and u = 1, its end point.
    const int current =
        std::min(static_cast<int>(std::floor(t * static_cast<float>(sections))), sections - 1);
    const float u = t * static_cast<float>(sections) - static_cast<float>(current);
    const Vec3 a = pts[static_cast<size_t>(current)], b = pts[static_cast<size_t>(current) + 1],
               c = pts[static_cast<size_t>(current) + 2], d = pts[static_cast<size_t>(current) + 3];
    return ((a * -1 + b * 3 - c * 3 + d) * (u * u * u) + (a * 2 - b * 5 + c * 4 - d) * (u * u) +
            (c - a) * u + b * 2) *
           0.5f;
}

std::vector<Vec3> LineUtil::GetSmoothPoints(const std::vector<Vec3>& path, int pointsPerSegment) {
    if (path.size() < 2) return path;
    const auto control = PathControlPointGenerator(path);
    const int segments = static_cast<int>(path.size()) - 1;
    // Three path points at 10 per segment give 20 steps and 21 points, with the middle path point
    // at index 10. Counts below one are raised to one, which also keeps the divisor above zero.
    const int steps = segments * std::max(1, pointsPerSegment);
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i)
        out.push_back(Interp(control, static_cast<float>(i) / static_cast<float>(steps)));
    // The ends exactly, whatever the float steps gave.
    out.front() = path.front();
    out.back() = path.back();
    return out;
}

// The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. `t` is not clamped
// here.
Vec3 LineUtil::CalculateCubicBezierPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    const float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

std::vector<Vec3> LineUtil::GetBeizerList(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, int segmentNum) {
    std::vector<Vec3> out;
    if (segmentNum < 1) return out;
    out.reserve(static_cast<size_t>(segmentNum) + 1);
    for (int i = 0; i <= segmentNum; ++i)
        out.push_back(CalculateCubicBezierPoint(
            static_cast<float>(i) / static_cast<float>(segmentNum), p0, p1, p2, p3));
    return out;
}

}  // namespace BaseFramework
