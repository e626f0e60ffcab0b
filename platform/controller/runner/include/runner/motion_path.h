#pragma once
// The path of one move in world coordinates: a line, or an arc of a circle.

#include <string>

#include "runner/geometry.h"

namespace runner {

class MotionPath {
  public:
    // A straight line; the orientation blends from start to end.
    static MotionPath line(const geometry::Frame& start, const geometry::Frame& end);
    // The arc from start through via to end; false with a reason when the three points do not
    // define one circle.
    static bool arc(const geometry::Frame& start, const geometry::Vec3& via,
                    const geometry::Frame& end, MotionPath& path, std::string& error);
    // `degrees` around the circle through start, first and second (negative: the other way),
    // keeping the start orientation.
    static bool circle(const geometry::Frame& start, const geometry::Vec3& first,
                       const geometry::Vec3& second, double degrees, MotionPath& path,
                       std::string& error);

    double length() const { return m_length; }
    // The frame at path length s (clamped to the path).
    geometry::Frame at(double s) const;
    const geometry::Frame& start() const { return m_start; }
    geometry::Frame end() const { return at(m_length); }

  private:
    bool m_arc = false;
    geometry::Frame m_start;
    geometry::Quat m_endOrientation{1.0, 0.0, 0.0, 0.0};
    geometry::Vec3 m_end{};
    geometry::Vec3 m_center{};
    geometry::Vec3 m_u{};  // unit vector from the centre to the start
    geometry::Vec3 m_v{};  // unit vector in the plane, a quarter turn ahead of m_u
    double m_radius = 0.0;
    double m_angle = 0.0;  // signed, radians
    double m_length = 0.0;
};

}  // namespace runner
