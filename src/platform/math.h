/*
 * Small value types for planar points, points with depth and colours, with the arithmetic that the
 * scene transforms are built on. Angles enter and leave the functions here in degrees; radians
 * appear only around the trigonometric calls, converted by the constants below. Operations return
 * new values, apart from the compound assignments, which change their left side.
 */
#pragma once

#include <cmath>

namespace nk {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
    friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
    Vec2& operator+=(Vec2 b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    Vec2& operator-=(Vec2 b) {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    // Exact comparison of each component, with no tolerance: results that differ by one rounding
    // step are unequal, and so is anything holding a NaN.
    friend bool operator==(Vec2 a, Vec2 b) = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec2 xy() const { return {x, y}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

// Red, green, blue, alpha, each 0..1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    friend bool operator==(Color a, Color b) = default;
};

inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Counter-clockwise turn by the given angle in degrees.
inline Vec2 rotate(Vec2 v, float degrees) {
    // Turning (1, 0) by 90 degrees gives (0, 1), up to rounding.
    const float r = degrees * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Angle of a direction in degrees, counter-clockwise from +x.
inline float angle_of(Vec2 v) { return std::atan2(v.y, v.x) * kRadToDeg; }

// t is not clamped: lerp(0, 10, 1.5) gives 15.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
inline Color lerp(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Shortest signed difference b - a between two angles in degrees, in (-180, 180].
inline float angle_delta(float a, float b) {
    // fmod keeps the sign of b - a and leaves d within (-360, 360), so one correction is enough.
    // From 170 to -170: d is -340, then 20. Exactly -180 becomes 180.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace nk
