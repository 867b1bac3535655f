#pragma once

#include <cmath>

namespace sennwick::engine
{

/** A point or vector in room coordinates, metres: x across the room, y from the
    listener's end towards the stage, z up from the floor. */
struct Point3
{
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr Point3 operator+ (const Point3& o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    constexpr Point3 operator- (const Point3& o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    constexpr Point3 operator* (double s) const noexcept { return { x * s, y * s, z * s }; }
    constexpr double dot (const Point3& o) const noexcept { return x * o.x + y * o.y + z * o.z; }
    double length() const noexcept { return std::sqrt (dot (*this)); }
    constexpr bool operator== (const Point3&) const = default;
};

/** v divided by its length, or (0, 0, 0) when the length is not above 0. */
inline Point3 unitVector (const Point3& v) noexcept
{
    const double l = v.length();
    return l > 0.0 ? Point3 { v.x / l, v.y / l, v.z / l } : Point3 {};
}

} // namespace sennwick::engine
