/*
 * Checks the rounding, interpolation, colour, rotation and random helpers against values worked
 * out by hand. The calls depend on each other only where state is passed on: SmoothDamp keeps its
 * velocity in the caller's variable, and a Random moves on with its draws. EXPECT_FLOAT_EQ allows
 * 4 units in the last place, while EXPECT_NEAR states its own tolerance.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include "platform/core/random.h"

namespace qm {
namespace {

TEST(Mathf, RoundToDigitsFormsTheProductInSinglePrecisionAndRoundsHalfToEven) {
  struct Case {
    float value;
    int digits;
    float expected;
  };
  // 1.005f is stored just below 1.005, yet times 100 in single precision it lands on 100.5, and
  // half to even gives 100. Likewise 2.675f becomes 267.5 and goes to 268; a product in double
  // would stay below the half and give 2.67.
  const Case cases[] = {
      {1.005f, 2, 1.0f}, {2.675f, 2, 2.68f}, {0.125f, 2, 0.12f},    {2.5f, 0, 2.0f},
      {3.5f, 0, 4.0f},   {-2.5f, 0, -2.0f},  {10.2449f, 2, 10.24f}, {7.0f, 2, 7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(mathf::RoundToDigits(c.value, c.digits), c.expected)
        << c.value << " to " << c.digits;
  }
}

TEST(Mathf, FloorToDigitsGoesTowardsMinusInfinity) {
  EXPECT_FLOAT_EQ(mathf::FloorToDigits(0.4926f, 2), 0.49f);
  // -0.1 floors to -1; cutting towards zero would give 0.
  EXPECT_FLOAT_EQ(mathf::FloorToDigits(-0.001f, 2), -0.01f);
  EXPECT_FLOAT_EQ(mathf::FloorToDigits(1.239f, 1), 1.2f);
}

TEST(Mathf, InterpolationHelpers) {
  EXPECT_FLOAT_EQ(mathf::Lerp(2, 4, 1.5f), 4);
  EXPECT_FLOAT_EQ(mathf::InverseLerp(2, 4, 3), 0.5f);
  // Equal ends give 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(mathf::InverseLerp(2, 2, 3), 0.0f);
  EXPECT_FLOAT_EQ(mathf::SmoothStep(0, 10, 0.5f), 5);
  // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625, times 10.
  EXPECT_FLOAT_EQ(mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
  EXPECT_FLOAT_EQ(mathf::PingPong(3.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(mathf::PingPong(5.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(1, 5, 1.5f), 2.5f);
  EXPECT_FLOAT_EQ(mathf::MoveTowards(1, 1.2f, 1.5f), 1.2f);
}

TEST(Mathf, SmoothDampSettlesWithoutOvershoot) {
  float v = 0, x = 0;
  float maxSeen = 0;
  for (int i = 0; i < 600; ++i) {
    // v must survive from call to call. 600 steps cover 10 s, over 33 times the 0.3 s smoothing
    // time.
    x = mathf::SmoothDamp(x, 10.0f, v, 0.3f, 1.0f / 60);
    maxSeen = std::max(maxSeen, x);
  }
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  EXPECT_LE(maxSeen, 10.0f);
}

TEST(Mathf, SlerpKeepsTheArcAndLookRotationFacesForward) {
  // Direction and length are blended apart: 45 degrees, and 1.5 between lengths 1 and 2. A
  // straight blend would give (0.5, 1, 0).
  const Vec3 mid = mathf::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
  EXPECT_NEAR(mid.Length(), 1.5f, 1e-4f);
  EXPECT_NEAR(mid.x, mid.y, 1e-4f);
  const Quat q = mathf::LookRotation({1, 0, 0});
  const Vec3 f = q * Vec3{0, 0, 1};
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);
  EXPECT_NEAR(f.z, 0.0f, 1e-5f);
}

TEST(Mathf, ColourTextsAndHsv) {
  const auto shell = mathf::ParseHtmlColor("#E64D17");
  ASSERT_TRUE(shell);
  EXPECT_FLOAT_EQ(shell->r, 230.0f / 255);
  EXPECT_FLOAT_EQ(shell->g, 77.0f / 255);
  EXPECT_FLOAT_EQ(shell->b, 23.0f / 255);
  EXPECT_FLOAT_EQ(shell->a, 1.0f);
  EXPECT_EQ(mathf::ToHtmlRGB(*shell), "E64D17");
  EXPECT_EQ(mathf::ToHtmlRGB({1.2f, -0.1f, 0.5f}), "FF0080");  // 127.5 rounds to even 128
  for (const char* bad : {"E64D17", "#E64D1", "#GG0000", "", "#"}) {
    EXPECT_FALSE(mathf::ParseHtmlColor(bad)) << bad;
  }
  const Color red = mathf::HSVToRGB(0, 1, 1);
  EXPECT_EQ(red, (Color{1, 0, 0, 1}));
  const Color c = mathf::HSVToRGB(1.0f / 3, 0.5f, 0.8f);
  EXPECT_NEAR(c.r, 0.4f, 1e-5f);
  // The top channel is v = 0.8, the others 0.8 * (1 - 0.5) = 0.4.
  EXPECT_NEAR(c.g, 0.8f, 1e-5f);
  EXPECT_NEAR(c.b, 0.4f, 1e-5f);
  float h, s, v;
  mathf::RGBToHSV(c, h, s, v);
  EXPECT_NEAR(h, 1.0f / 3, 1e-5f);
  EXPECT_NEAR(s, 0.5f, 1e-5f);
  EXPECT_NEAR(v, 0.8f, 1e-5f);
}

TEST(Quat, EulerRoundTripsAndRotates) {
  const Quat q = Quat::Euler(0, 0, 90);
  const Vec3 r = q * Vec3{1, 0, 0};
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, 1.0f, 1e-6f);
  const Vec3 e = Quat::Euler(30, 45, 60).EulerAngles();
  EXPECT_NEAR(e.x, 30, 1e-3f);
  EXPECT_NEAR(e.y, 45, 1e-3f);
  EXPECT_NEAR(e.z, 60, 1e-3f);
}

TEST(Random, RangesHonourTheirEndsAndASeedRepeats) {
  Random a(7), b(7);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextU32(), b.NextU32());
  Random r(3);
  bool sawTop = false, sawBottom = false;
  for (int i = 0; i < 20000; ++i) {
    const int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawTop |= v == 2;
    sawBottom |= v == 0;
    const float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawTop && sawBottom);
  // An empty integer range returns its lower end.
  EXPECT_EQ(r.Range(5, 5), 5);
}

}  // namespace
}  // namespace qm
