/*
 * Does the vector, quaternion and frame arithmetic for program points and work objects.
 * Quaternions are stored w, x, y, z, and a product a * b applies b first, then a. A Frame is a
 * position with an orientation; toFrame normalizes the orientation on entry, and compose and
 * inverse chain frames on top of rotate and multiply.
 */
#include "runner/geometry.h"

#include <cmath>

namespace runner::geometry {

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 scale(const Vec3& a, double factor) {
    return {a[0] * factor, a[1] * factor, a[2] * factor};
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double norm(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

Quat normalized(const Quat& q) {
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero or non-finite quaternion has no direction to keep, so it becomes "no rotation"
    // instead of dividing by it.
    if (n < 1e-12 || !std::isfinite(n))
        return {1.0, 0.0, 0.0, 0.0};
    return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

Quat multiply(const Quat& a, const Quat& b) {
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// This is the inverse rotation only for a unit quaternion, so callers normalize first.
Quat conjugate(const Quat& q) {
    return {q[0], -q[1], -q[2], -q[3]};
}

// Normalizing keeps the length of v unchanged. A quarter turn about z takes (1, 0, 0) to (0, 1,
// 0).
Vec3 rotate(const Quat& q, const Vec3& v) {
    const Quat u = normalized(q);
    const Quat r = multiply(multiply(u, {0.0, v[0], v[1], v[2]}), conjugate(u));
    return {r[1], r[2], r[3]};
}

Quat blend(const Quat& a, const Quat& b, double fraction) {
    Quat from = normalized(a);
    Quat to = normalized(b);
    const double d = from[0] * to[0] + from[1] * to[1] + from[2] * to[2] + from[3] * to[3];
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (d < 0)
        to = {-to[0], -to[1], -to[2], -to[3]};
    Quat mixed;
    for (int i = 0; i < 4; ++i)
        mixed[i] = from[i] + (to[i] - from[i]) * fraction;
    return normalized(mixed);
}

// Turns about x, then the new y, then the new z. For rx = 90 alone the result is about (0.707,
// 0.707, 0, 0).
Quat fromEulerDegrees(double rx, double ry, double rz) {
    const double k = M_PI / 360.0;  // half angle in radians
    const Quat qx{std::cos(rx * k), std::sin(rx * k), 0.0, 0.0};
    const Quat qy{std::cos(ry * k), 0.0, std::sin(ry * k), 0.0};
    const Quat qz{std::cos(rz * k), 0.0, 0.0, std::sin(rz * k)};
    return multiply(multiply(qx, qy), qz);
}

Frame toFrame(const tarnel_api::const_data::pose::PoseAPI& pose) {
    return {pose.position, normalized(pose.orientation)};
}

tarnel_api::const_data::pose::PoseAPI toPose(const Frame& frame) {
    tarnel_api::const_data::pose::PoseAPI pose;
    pose.position = frame.position;
    pose.orientation = frame.orientation;
    return pose;
}

// Expects b given in a. With a at (100, 0, 0) turned 90 degrees about z, b at (10, 0, 0) lands at
// (100, 10, 0).
Frame compose(const Frame& a, const Frame& b) {
    return {add(a.position, rotate(a.orientation, b.position)),
            normalized(multiply(a.orientation, b.orientation))};
}

Frame inverse(const Frame& frame) {
    const Quat back = conjugate(normalized(frame.orientation));
    // The position must be turned back as well as negated, so that composing with the original
    // frame gives zero.
    return {scale(rotate(back, frame.position), -1.0), back};
}

// The object frame is given within the user frame, so the order matters.
Frame wobjFrame(const tarnel_api::const_data::pose::WobjAPI& wobj) {
    return compose(toFrame(wobj.uframe), toFrame(wobj.frame));
}

}  // namespace runner::geometry
