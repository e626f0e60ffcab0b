#pragma once
// Vectors, quaternions and frames of the motion simulator. Quaternions are w, x, y, z; a zero
// quaternion (a default-constructed pose) stands for no rotation.

#include <array>

#include "tarnel_api/pose.h"

namespace runner::geometry {

using Vec3 = std::array<double, 3>;
using Quat = std::array<double, 4>;

Vec3 add(const Vec3& a, const Vec3& b);
Vec3 sub(const Vec3& a, const Vec3& b);
Vec3 scale(const Vec3& a, double factor);
double dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
double norm(const Vec3& a);

// Unit quaternion; the identity for a zero one.
Quat normalized(const Quat& q);
Quat multiply(const Quat& a, const Quat& b);
Quat conjugate(const Quat& q);
Vec3 rotate(const Quat& q, const Vec3& v);
// Normalised linear blend, along the shorter way.
Quat blend(const Quat& a, const Quat& b, double fraction);
// Rotation by Euler angles in degrees about x, then y, then z of the rotated frame.
Quat fromEulerDegrees(double rx, double ry, double rz);

struct Frame {
    Vec3 position{};
    Quat orientation{1.0, 0.0, 0.0, 0.0};
};

Frame toFrame(const tarnel_api::const_data::pose::PoseAPI& pose);
tarnel_api::const_data::pose::PoseAPI toPose(const Frame& frame);
// a then b: b expressed in a.
Frame compose(const Frame& a, const Frame& b);
Frame inverse(const Frame& frame);

// The frame of a work object in the world: user frame, then object frame.
Frame wobjFrame(const tarnel_api::const_data::pose::WobjAPI& wobj);

}  // namespace runner::geometry
