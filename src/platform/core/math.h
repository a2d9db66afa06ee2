// Vectors, rotations, colours and the small numeric helpers the game's components use.
// Everything is single precision, as the game's numbers are defined in floats.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  Vec2 Normalized() const {
    const float len = Length();
    return len > 1e-5f ? *this / len : Vec2{};
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  Vec3 Normalized() const {
    const float len = Length();
    return len > 1e-5f ? *this / len : Vec3{};
  }
  static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// Unit quaternion; angles in degrees at the interface, as scene data gives them.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat Identity() { return {}; }
  // Rotation about z, then x, then y (the usual order for scene data).
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quat AngleAxis(float degrees, Vec3 axis);
  Vec3 EulerAngles() const;  // degrees, each in [0, 360)

  // Inline: the hierarchy and the sprite blits use these on every frame.
  constexpr Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  constexpr Vec3 operator*(Vec3 v) const {  // rotates v
    const Vec3 u{x, y, z};
    const Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
  }
  constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-8f) return {};
    return {x / len, y / len, z / len, w / len};
  }
  bool operator==(const Quat&) const = default;
};

// Linear RGBA, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr bool operator==(const Color&) const = default;
};

namespace mathf {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// Interpolation with t clamped to [0, 1].
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Color Lerp(Color a, Color b, float t);
// Where v lies between a and b, clamped to [0, 1]; 0 when a equals b.
float InverseLerp(float a, float b, float v);
// Hermite interpolation between from and to with t clamped to [0, 1].
float SmoothStep(float from, float to, float t);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// Moves current towards target by at most maxDelta, never past it.
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
float Repeat(float t, float length);

// Critically damped spring towards target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = INFINITY);

// Spherical interpolation of directions (lengths interpolated linearly), t clamped.
Vec3 Slerp(Vec3 a, Vec3 b, float t);
// Rotation whose forward (+z) looks along forward, with up as close to up as possible.
Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

// value * 10^digits formed in single precision, rounded half to even, divided back.
float RoundToDigits(float value, int digits);
// value * 10^digits formed in single precision, rounded towards minus infinity, divided back.
float FloorToDigits(float value, int digits);
// Round half to even, in single precision.
float RoundHalfEven(float value);
int RoundToInt(float value);  // half to even
int FloorToInt(float value);
int CeilToInt(float value);
constexpr float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
bool Approximately(float a, float b);
// True for NaN or infinity: every float that enters the engine from data is checked with this.
inline bool IsBad(float v) { return !std::isfinite(v); }

// h, s, v each in 0..1 (h wraps); alpha 1.
Color HSVToRGB(float h, float s, float v);
void RGBToHSV(Color c, float& h, float& s, float& v);

// "#RRGGBB" or "#RRGGBBAA" (the "#" is required); nullopt when it does not parse.
std::optional<Color> ParseHtmlColor(std::string_view text);
// Six upper-case hex digits without "#": each channel * 255 rounded half to even, clamped.
std::string ToHtmlRGB(Color c);

}  // namespace mathf

// One art pixel is 0.01 world units everywhere: 100 pixels to a unit.
inline constexpr float kPixelsPerWorldUnit = 100.0f;
inline constexpr float kWorldUnitsPerPixel = 1.0f / kPixelsPerWorldUnit;
// A length in art pixels as world units (a division, so whole pixels land exactly where the
// art's own arithmetic puts them).
constexpr float PixelsToWorld(float pixels) { return pixels / kPixelsPerWorldUnit; }
// A world coordinate rounded down to the pixel grid (two decimals).
inline float SnapToPixel(float v) {
  return std::floor(v * kPixelsPerWorldUnit) / kPixelsPerWorldUnit;
}

}  // namespace qm
