/*
 * Plain value types for 2D vectors and 8-bit colours, with the arithmetic, blending and turning
 * that node transforms build on.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace kestrova {

struct Vec2 {
    float x = 0;
    float y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

// t is not clamped: 0 gives a, and values outside 0 to 1 run past the ends.
inline Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// Turns a vector counter-clockwise on a screen whose y axis points down.
inline Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0) return v;
    // Negated because y points down: {1, 0} turned by 90 gives about {0, -1}, which is up on
    // screen.
    const float a = -degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color, Color) = default;
};

inline constexpr Color kWhite{255, 255, 255, 255};

}  // namespace kestrova
