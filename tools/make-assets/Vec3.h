#pragma once

#include <cmath>

namespace assets {

// Picture space: x to the right, y down the picture, z toward the viewer (or up, for a
// view from above).
struct Vec3 {
    double x { 0 };
    double y { 0 };
    double z { 0 };

    friend Vec3 operator+(Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
    friend Vec3 operator*(Vec3 a, double s) { return { a.x * s, a.y * s, a.z * s }; }
    friend Vec3 operator*(double s, Vec3 a) { return a * s; }
};

inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a)
{
    double l = length(a);
    return l > 0 ? a * (1 / l) : Vec3 { 0, 0, 1 };
}

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double edge0, double edge1, double v)
{
    double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

}
