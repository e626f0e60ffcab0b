/*
 * Turns a move into a path that is sampled by the distance travelled. The factories line, arc and
 * circle fix the geometry and the length once, and at() later maps a distance to a frame without
 * the caller knowing the shape. A curve is kept as a centre, two perpendicular axes and a signed
 * angle that is 0 at the start point. Both curved factories fill a local path and copy it out on
 * success, so a failure leaves the caller's path as it was.
 */
#include "runner/motion_path.h"

#include <algorithm>
#include <cmath>

namespace runner {
namespace {

using namespace geometry;

constexpr double kTiny = 1e-9;

// Circle through three points: centre, radius and the in-plane axes; false when they lie on
// one line (or two of them coincide).
bool circleThrough(const Vec3& p0, const Vec3& p1, const Vec3& p2, Vec3& center, Vec3& u, Vec3& v,
                   double& radius) {
    const Vec3 a = sub(p1, p0);
    const Vec3 b = sub(p2, p0);
    const Vec3 n = cross(a, b);
    const double nn = dot(n, n);
    // The first test is relative, so it judges the angle between the chords whatever their size;
    // the second keeps nn large enough to divide by. Coinciding points give 0 <= 0 and are refused
    // too.
    if (nn <= kTiny * dot(a, a) * dot(b, b) || nn < kTiny)
        return false;
    const Vec3 offset =
        scale(add(scale(cross(n, a), dot(b, b)), scale(cross(b, n), dot(a, a))), 0.5 / nn);
    center = add(p0, offset);
    radius = norm(offset);
    u = scale(sub(p0, center), 1.0 / radius);
    // The normal comes from p0, p1, p2 in that order, so angles grow from p0 through p1 to p2.
    v = cross(scale(n, 1.0 / std::sqrt(nn)), u);
    return true;
}

double angleOf(const Vec3& p, const Vec3& center, const Vec3& u, const Vec3& v) {
    const Vec3 d = sub(p, center);
    double angle = std::atan2(dot(d, v), dot(d, u));
    // An end at -90 degrees becomes 270, the long way round that passes the auxiliary point.
    if (angle < 0)
        angle += 2 * M_PI;
    return angle;
}

}  // namespace

MotionPath MotionPath::line(const Frame& start, const Frame& end) {
    MotionPath path;
    path.m_start = start;
    path.m_end = end.position;
    path.m_endOrientation = end.orientation;
    path.m_length = norm(sub(end.position, start.position));
    return path;
}

bool MotionPath::arc(const Frame& start, const Vec3& via, const Frame& end, MotionPath& path,
                     std::string& error) {
    MotionPath p;
    if (!circleThrough(start.position, via, end.position, p.m_center, p.m_u, p.m_v, p.m_radius)) {
        error = "the start, auxiliary and target points define no circle";
        return false;
    }
    p.m_arc = true;
    p.m_start = start;
    p.m_end = end.position;
    p.m_endOrientation = end.orientation;
    p.m_angle = angleOf(end.position, p.m_center, p.m_u, p.m_v);
    p.m_length = p.m_radius * p.m_angle;
    path = p;
    return true;
}

bool MotionPath::circle(const Frame& start, const Vec3& first, const Vec3& second, double degrees,
                        MotionPath& path, std::string& error) {
    MotionPath p;
    if (!circleThrough(start.position, first, second, p.m_center, p.m_u, p.m_v, p.m_radius)) {
        error = "the start and the two auxiliary points define no circle";
        return false;
    }
    p.m_arc = true;
    p.m_start = start;
    p.m_endOrientation = start.orientation;
    p.m_angle = degrees * M_PI / 180.0;
    p.m_length = p.m_radius * std::fabs(p.m_angle);
    // at() reads the length and angle, so both must be set before this call.
    p.m_end = p.at(p.m_length).position;
    path = p;
    return true;
}

Frame MotionPath::at(double s) const {
    // A path of no length is at its end from the outset, which lets a pure reorientation finish.
    const double fraction = m_length > 0 ? std::clamp(s / m_length, 0.0, 1.0) : 1.0;
    Frame frame;
    frame.orientation = blend(m_start.orientation, m_endOrientation, fraction);
    if (!m_arc) {
        frame.position = add(m_start.position, scale(sub(m_end, m_start.position), fraction));
        return frame;
    }
    const double angle = m_angle * fraction;
    frame.position = add(m_center, add(scale(m_u, m_radius * std::cos(angle)),
                                       scale(m_v, m_radius * std::sin(angle))));
    return frame;
}

}  // namespace runner
