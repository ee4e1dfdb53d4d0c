// Small value types shared by the whole engine: 2D vectors, rectangles, colours, transforms.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace eng {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;

// Functions whose results are the same bits on every platform: built from the operations IEEE 754
// rounds exactly (+ - * / and scaling by powers of two), never from the C library, whose sin, exp
// or pow differ between glibc, musl (the browser's) and others by an ulp here and there. Whatever
// the ride depends on uses these, so a run replays alike everywhere. Within a few ulps of the
// exact value over the ranges the game uses; NaN in, NaN out.
namespace det {
double sin(double x);
double cos(double x);
double exp(double x);
double log(double x); // NaN below 0, -inf at 0
double pow(double x, double y);
} // namespace det

struct Vec2 {
    double x = 0.0, y = 0.0;
    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_squared() const { return x * x + y * y; }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    Vec2 normalized() const {
        double l = length();
        return l > 0 ? *this / l : Vec2{};
    }
    Vec2 rotated(double a) const {
        double c = std::cos(a), s = std::sin(a);
        return {x * c - y * s, x * s + y * c};
    }
    static Vec2 from_angle(double a) { return {std::cos(a), std::sin(a)}; }
};

constexpr Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
constexpr double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Axis-aligned rectangle: top-left corner and size.
struct Rect2 {
    Vec2 position, size;
    constexpr Rect2() = default;
    constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect2(double x, double y, double w, double h) : position(x, y), size(w, h) {}
    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    constexpr Rect2 grown(double by) const { return {position - Vec2{by, by}, size + Vec2{2 * by, 2 * by}}; }
    constexpr bool operator==(const Rect2&) const = default;
};

// Colour with red, green, blue and alpha in 0..1.
struct Color {
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    // Linear blend of all four channels.
    constexpr Color lerp(const Color& to, double t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    constexpr Color lightened(double t) const { return lerp(Color{1, 1, 1, a}, t); }
    constexpr Color darkened(double t) const { return lerp(Color{0, 0, 0, a}, t); }
    // "rrggbbaa" in lower-case hexadecimal, each channel rounded to 8 bits.
    std::string to_hex() const;
    uint32_t to_rgba8() const;
};

inline Color lerp(const Color& a, const Color& b, double t) { return a.lerp(b, t); }

// Affine 2D transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Transform2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Transform2D make(Vec2 pos, double rotation, Vec2 scale) {
        double cs = std::cos(rotation), sn = std::sin(rotation);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y};
    }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 apply_basis(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // this * o: apply o first, then this.
    constexpr Transform2D operator*(const Transform2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Transform2D inverse() const {
        double det = a * d - b * c;
        if (det == 0) return {};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    double scale_factor() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

} // namespace eng
