/*
 * Implements the rotation, interpolation, rounding and colour helpers as functions that keep no
 * state; a damped motion's velocity lives with the caller and is passed in by reference. Rotations
 * are built from AngleAxis, and the integer and digit rounding goes through RoundHalfEven, so a
 * change to either reaches many results. Much of the remaining code guards divisions, acos and
 * asin against degenerate input.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>

#include "platform/core/hex.h"

namespace qm {

// A quaternion holds the sine and cosine of half the angle. The axis may have any length above the
// Normalized() threshold; a shorter one becomes zero and leaves no usable axis.
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  const Vec3 n = axis.Normalized();
  const float half = degrees * mathf::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const Quat qx = AngleAxis(xDegrees, {1, 0, 0});
  const Quat qy = AngleAxis(yDegrees, {0, 1, 0});
  const Quat qz = AngleAxis(zDegrees, {0, 0, 1});
  // Products apply right to left, so z turns first. EulerAngles() is derived from this exact order
  // and must change with it.
  return qy * qx * qz;
}

static float WrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  // fmod keeps the sign of d, so -90 becomes 270. A tiny negative remainder plus 360 can round to
  // exactly 360, which the next test turns into 0.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Euler(): q = qy * qx * qz.
  const float sinX = 2.0f * (w * x - y * z);
  float ex, ey, ez;
  // Near a pitch of ±90 degrees the y and z turns share an axis and only their combination can be
  // recovered, so z is set to 0 and y takes it all. The threshold also keeps asin's argument in
  // range; pitches beyond about 89.2 degrees come back as exactly 90 or 270.
  if (std::fabs(sinX) >= 0.9999f) {
    ex = std::copysign(mathf::kPi / 2, sinX);
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  }
  return {WrapDegrees(ex * mathf::kRad2Deg), WrapDegrees(ey * mathf::kRad2Deg),
          WrapDegrees(ez * mathf::kRad2Deg)};
}

namespace mathf {

Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}
Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

float InverseLerp(float a, float b, float v) {
  // Avoids dividing by zero. A reversed range works too: a = 10, b = 0, v = 8 gives 0.2.
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float Repeat(float t, float length) {
  // floor makes negative input wrap upwards: t = -1 with length 3 gives 2. The clamp absorbs
  // rounding error at the ends; length must be positive.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  // One full bounce takes twice the length: t = 4 with length 3 gives 3 - |4 - 3| = 2.
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
  const Vec3 d = target - current;
  const float dist = d.Length();
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + d / dist * maxDistance;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Keeps omega finite, and keeps an infinite maxSpeed times smoothTime from becoming NaN.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A polynomial approximation of exp(-x), which stays between 0 and 1 for any non-negative time
  // step.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // Aims at a nearer point when the distance was capped: from 0 towards 10 with maxSpeed 2 and
  // smoothTime 1, this step aims at 2. The real target is kept for the overshoot test.
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the target.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    velocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : 0.0f;
  }
  return output;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  const Vec3 originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  const float len = change.Length();
  if (len > maxChange && len > 0) change = change / len * maxChange;
  target = current - change;
  const Vec3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vec3 output = target + (change + temp) * decay;
  // The vector form of the overshoot test: a positive dot product means output lies beyond the
  // target in the direction of travel. Snapping to the target also leaves velocity at zero.
  if (Vec3::Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    velocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : Vec3{};
  }
  return output;
}

// Direction and length are interpolated separately: lengths 2 and 4 at t = 0.5 give length 3.
// Vectors too short to have a direction fall back to a plain Lerp.
Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  const float la = a.Length();
  const float lb = b.Length();
  if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
  const Vec3 da = a / la;
  const Vec3 db = b / lb;
  // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN.
  const float dot = Clamp(Vec3::Dot(da, db), -1.0f, 1.0f);
  const float angle = std::acos(dot);
  const float length = la + (lb - la) * t;
  // Nearly parallel directions would divide by a sine close to zero below, and a straight blend is
  // as good at such small angles.
  if (angle < 1e-4f) return Lerp(da, db, t).Normalized() * length;
  Vec3 dir;
  if (kPi - angle < 1e-4f) {
    // Opposite directions: turn about any axis perpendicular to a.
    Vec3 axis = Vec3::Cross(da, {0, 0, 1});
    // The first cross product vanishes when a lies along z, so y is used instead.
    if (axis.SqrLength() < 1e-8f) axis = Vec3::Cross(da, {0, 1, 0});
    dir = Quat::AngleAxis(angle * t * kRad2Deg, axis) * da;
  } else {
    const float s = std::sin(angle);
    dir = da * (std::sin((1.0f - t) * angle) / s) + db * (std::sin(t * angle) / s);
  }
  return dir.Normalized() * length;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() < 1e-8f) return {};
  Vec3 r = Vec3::Cross(up, f).Normalized();
  // When forward is parallel to up, the cross product gives no right vector, so the x axis stands
  // in for up.
  if (r.SqrLength() < 1e-8f) r = Vec3::Cross({1, 0, 0}, f).Normalized();
  const Vec3 u = Vec3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch takes the root for one component, with s equal to four times it, and divides by s
  // to get the others. Choosing by trace and largest diagonal entry keeps s well away from zero.
  // Facing -z with up +y has trace -1 and m11 largest, so s = 4 and q = (0, 1, 0, 0).
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

float RoundHalfEven(float value) {
  // nearbyint follows the current rounding mode, which is to-nearest-even unless changed.
  return std::nearbyintf(value);
}

// Negative digits give fractions, so RoundToDigits with -2 rounds to hundreds.
static float PowerOfTen(int digits) {
  float f = 1.0f;
  for (int i = 0; i < digits; ++i) f *= 10.0f;
  for (int i = 0; i > digits; --i) f /= 10.0f;
  return f;
}

float RoundToDigits(float value, int digits) {
  const float f = PowerOfTen(digits);
  const float v = f * value;  // the product is a float on purpose
  // Ties go to the even digit: 0.125 to two digits becomes 12.5, then 12, then 0.12.
  return RoundHalfEven(v) / f;
}

float FloorToDigits(float value, int digits) {
  const float f = PowerOfTen(digits);
  const float v = value * f;
  return std::floor(v) / f;
}

// The rounded value must fit in an int for these three conversions, since the cast is undefined
// otherwise.
int RoundToInt(float value) { return static_cast<int>(RoundHalfEven(value)); }
int FloorToInt(float value) { return static_cast<int>(std::floor(value)); }
int CeilToInt(float value) { return static_cast<int>(std::ceil(value)); }

bool Approximately(float a, float b) {
  // The tolerance is relative to the larger magnitude, about 0.001 at 1000. The tiny fixed floor
  // lets two zeros pass the strict comparison, but 0 and 1e-7 still differ.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-45f * 8.0f);
}

Color HSVToRGB(float h, float s, float v) {
  h = h - std::floor(h);
  if (s <= 0.0f) return {v, v, v, 1};
  const float h6 = h * 6.0f;
  // A tiny negative hue can wrap to exactly 1, giving sector 6; the modulo returns it to red. Hue
  // 0.5 at full s and v lands in sector 3 with f = 0 and yields (0, 1, 1).
  const int sector = static_cast<int>(std::floor(h6)) % 6;
  const float f = h6 - std::floor(h6);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

void RGBToHSV(Color c, float& h, float& s, float& v) {
  const float mx = std::max({c.r, c.g, c.b});
  const float mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  // Greys have no hue and would divide by zero below, so h is reported as 0.
  if (d <= 0) {
    h = 0;
    return;
  }
  if (mx == c.r) {
    h = (c.g - c.b) / d;
    // Hues between magenta and red come out negative here: (1, 0, 1) gives -1, then 5, and finally
    // 5/6.
    if (h < 0) h += 6;
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  h /= 6.0f;
}

std::optional<Color> ParseHtmlColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> value = ParseHexDigits(text, text.size());
  if (!value) return std::nullopt;
  // Short forms (RGB, RGBA) repeat each digit: F -> FF.
  const size_t channels = text.size() <= 4 ? text.size() : text.size() / 2;
  const int bits = text.size() <= 4 ? 4 : 8;
  // Alpha stays 1 when the text has no alpha digits.
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < channels; ++i) {
    // The first channel sits in the highest bits. For "#F80" the shifts are 8, 4 and 0, giving 15,
    // 8 and 0; times 17 these become 255, 136 and 0.
    const unsigned shift = static_cast<unsigned>(bits) * static_cast<unsigned>(channels - 1 - i);
    const unsigned raw = (*value >> shift) & ((1u << bits) - 1);
    ch[i] = static_cast<float>(bits == 4 ? raw * 17 : raw) / 255.0f;
  }
  return Color{ch[0], ch[1], ch[2], ch[3]};
}

std::string ToHtmlRGB(Color c) {
  auto byte = [](float v) {
    // NaN and infinity become 0 first, because converting them to int is undefined.
    if (IsBad(v)) v = 0;
    return Clamp(RoundToInt(v * 255.0f), 0, 255);
  };
  // Clamping keeps each channel to two digits, so six characters and the terminator fit.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

}  // namespace mathf
}  // namespace qm
