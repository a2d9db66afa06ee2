/*
 * Drives a colour wheel in a small test scene and checks the hue, saturation, value and colour it
 * ends up with. Input comes through setters, simulated fingers and mouse, or direct drag events,
 * and a Frame call then lets the wheel act on it. The scene also records the reported hues and
 * colours, so a test can count the reports.
 */
#include "colours/color_palette_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "colours/color_text.h"
#include "tests/colours/wheel_scene.h"

namespace qm::test {
namespace {

// Hue repeats every 2 and is cut into 24 segments of 1/12, numbered 0 to 23 and divided by 23. Hue
// 1.0 is segment 12, so 12/23; 1.95 is segment 23, the grey one; 2.5 wraps to 0.5, segment 6.
TEST(ColorPaletteController, PicksTheSegmentUnderTheMarker) {
  struct Case {
    float hue;
    float discrete;
    bool grey;
  };
  const Case cases[] = {
      {0, 0, false}, {1.0f, 12.0f / 23, false}, {1.95f, 1, true}, {2.5f, 6.0f / 23, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    WheelScene s;
    s.Frame();
    s.wheel->SetSaturation(0.5, true);
    s.wheel->SetValue(0.5, true);
    s.wheel->SetHue(c.hue);
    EXPECT_FLOAT_EQ(s.wheel->CorrectedHue(c.hue), c.discrete);
    const Color picked = s.wheel->SelectedColor();
    if (c.grey) {  // at saturation = value the middle grey
      EXPECT_FLOAT_EQ(picked.r, 0.5f);
      EXPECT_FLOAT_EQ(picked.g, 0.5f);
      EXPECT_FLOAT_EQ(picked.b, 0.5f);
    } else {
      const Color expected = mathf::HSVToRGB(c.discrete, 0.5f, 0.5f);
      EXPECT_NEAR(picked.r, expected.r, 1e-6);
      EXPECT_NEAR(picked.g, expected.g, 1e-6);
      EXPECT_NEAR(picked.b, expected.b, 1e-6);
    }
  }
}

TEST(ColorPaletteController, ReportsHueAndColourOnlyWhenTheyChange) {
  WheelScene s;
  s.Frame();
  ASSERT_EQ(s.hues.size(), 1u);  // before the first frame: the current hue
  // Taken as a baseline, since the first frame may already have reported colours.
  const size_t colors = s.colors.size();
  s.wheel->SetHue(0.01f);  // the same segment
  EXPECT_EQ(s.hues.size(), 1u);
  EXPECT_EQ(s.colors.size(), colors);
  // 0.1 lies past the first segment's edge at 1/12, about 0.083, so both reports are due; 0.01 did
  // not reach it.
  s.wheel->SetHue(0.1f);
  EXPECT_EQ(s.hues.size(), 2u);
  EXPECT_EQ(s.colors.size(), colors + 1);
}

// Both amounts stay within 0.25 to 1. A step of 0.005 is dropped unless exact is set, so that a
// stored value loads unchanged.
TEST(ColorPaletteController, ValueAndSaturationSettersClampAndIgnoreSmallSteps) {
  WheelScene s;
  s.Frame();
  s.wheel->SetValue(0.9);
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 0.9);
  s.wheel->SetValue(0.905);
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 0.9);
  s.wheel->SetValue(0.905, /*exact=*/true);  // what the page loads from the store
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 0.905);
  s.wheel->SetValue(2);
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 1.0);
  s.wheel->SetSaturation(-3);
  EXPECT_DOUBLE_EQ(s.wheel->Saturation(), 0.25);

  // One amount drives both: above 1 it lowers saturation, 2 - 1.5 = 0.5, at full value; below 1 it
  // lowers value at full saturation, and 0.1 stops at the floor of 0.25.
  s.wheel->CalculateSaturationAndValue(1.5f);
  EXPECT_DOUBLE_EQ(s.wheel->Saturation(), 0.5);
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 1.0);
  s.wheel->CalculateSaturationAndValue(0.1f);
  EXPECT_DOUBLE_EQ(s.wheel->Saturation(), 1.0);
  EXPECT_DOUBLE_EQ(s.wheel->Value(), 0.25);
}

TEST(ColorPaletteController, CoastsAfterReleaseAndStops) {
  WheelScene s;
  s.Frame();
  s.wheel->omega = 100;
  for (int i = 0; i < 4; ++i) s.Frame(0.25f);
  EXPECT_NEAR(s.wheel->omega, 13.5f, 1e-3);
  // Starts at 1 because four frames of 0.25 s have passed. The limit of 5 makes a wheel that never
  // reaches exactly 0 fail the test instead of hanging it.
  float time = 1;
  while (s.wheel->omega != 0 && time < 5) {
    s.Frame(0.01f);
    time += 0.01f;
  }
  EXPECT_NEAR(time, 2.3f, 0.05f);
  const float hue = s.wheel->Hue;
  s.Frame(0.25f);
  EXPECT_EQ(s.wheel->Hue, hue);
}

TEST(ColorPaletteController, TurnsWithADragAroundItsCentre) {
  WheelScene s;
  s.Frame();
  // The wheel's centre is the screen's centre (200, 90); a quarter turn clockwise from the
  // top to the right, in steps.
  s.input->FeedFinger(0, FingerAction::Down, {200, 115});
  s.Frame();
  float start = 0;
  // The angle runs clockwise from the top, with y upwards. The hue is first read at 30 degrees, so
  // the steps up to 90 add 60 degrees, or 60/360.
  for (int i = 1; i <= 9; ++i) {
    const float a = static_cast<float>(i) * 10 * mathf::kDeg2Rad;
    s.input->FeedFinger(0, FingerAction::Move, {200 + 25 * std::sin(a), 90 + 25 * std::cos(a)});
    s.Frame();
    if (i == 3) {  // past the platform's drag threshold: the drag has begun
      EXPECT_TRUE(s.wheel->dragging);
      start = s.wheel->Hue;
    }
  }
  EXPECT_NEAR(s.wheel->Hue - start, 60.0f / 360, 1e-3);
  EXPECT_GT(s.wheel->omega, 0);
  s.input->FeedFinger(0, FingerAction::Up, {225, 90});
  s.Frame();
  EXPECT_FALSE(s.wheel->dragging);
  const float released = s.wheel->Hue;
  s.Frame();
  EXPECT_GT(s.wheel->Hue, released);  // coasting on
}

TEST(ColorPaletteController, ThePointerOnTheCentreAZeroRadiusOrAZeroStepChangeNothing) {
  WheelScene s;
  s.Frame();
  // Set by hand so that onDrag can be called with exact positions, without the input system and
  // its drag threshold.
  s.wheel->dragging = true;
  PointerEvent e;
  e.position = s.wheel->centerPoint;
  e.delta = {5, 0};
  s.wheel->onDrag(e);
  // Position minus delta is the centre itself, so the previous point has no angle to turn from.
  e.position = s.wheel->centerPoint + Vec2{10, 0};
  e.delta = {10, 0};  // came from the centre
  s.wheel->onDrag(e);
  EXPECT_EQ(s.wheel->Hue, 0);
  EXPECT_EQ(s.wheel->satValAmount, 1);

  s.wheel->paletteRadius = 0;
  e.position = s.wheel->centerPoint + Vec2{0, 20};
  e.delta = {0, 5};
  s.wheel->onDrag(e);
  EXPECT_TRUE(std::isfinite(s.wheel->satValAmount));
  EXPECT_EQ(s.wheel->satValAmount, 1);
  // A turn within a frame of zero seconds must not yield an infinite speed.
  s.wheel->theta = 30;
  s.Frame(0);
  EXPECT_TRUE(std::isfinite(s.wheel->omega));
  const Color c = s.wheel->SelectedColor();
  EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
}

TEST(ColorPaletteController, RetakesItsCentreWhenTheScreenChanges) {
  WheelScene s;
  s.Frame();
  EXPECT_FLOAT_EQ(s.wheel->centerPoint.x, 200);
  EXPECT_FLOAT_EQ(s.wheel->paletteRadius, 30);
  s.renderer->SetScreenSize(800, 360);  // pixel ratio 2
  // The new centre and radius are read only after a frame has run at the new size.
  s.Frame();
  EXPECT_FLOAT_EQ(s.wheel->centerPoint.x, 400);
  EXPECT_FLOAT_EQ(s.wheel->centerPoint.y, 180);
  EXPECT_FLOAT_EQ(s.wheel->paletteRadius, 60);
}

TEST(ColorPaletteController, TheMouseWheelTurnsOneSegmentPerNotch) {
  WheelScene s;
  s.Frame();
  s.input->FeedMouseWheel(1, {200, 90});
  s.Frame();
  // One notch is one segment of 2/24 in hue, which reads as 1/23 once corrected.
  EXPECT_FLOAT_EQ(s.wheel->Hue, 2.0f / 24);
  EXPECT_FLOAT_EQ(s.wheel->CorrectedHue(s.wheel->Hue), 1.0f / 23);
}

// A degree is 1/360 of hue, so a segment spans 30 degrees: 45 / 30 = 1.5 falls in segment 1 and
// 225 / 30 = 7.5 in segment 7. At 0.9/0.9 the strongest channel is 0.9 * 255, rounded to 230 or
// E6, and the weakest 0.09 * 255, rounded to 23 or 17 in hex.
TEST(ColorPaletteController, TheDefaultsPickTheArtsColoursAndSurviveASave) {
  // Shell: segment 1, body: segment 7, at Hue 0 and 0.9/0.9 (the marker on +x).
  struct Case {
    float startingAngle;
    const char* hex;
  };
  for (const Case c : {Case{45, "E64D17"}, Case{225, "3BE617"}}) {
    SCOPED_TRACE(c.hex);
    WheelScene s(c.startingAngle);
    s.Frame();
    s.wheel->SetValue(colours::Decimal(0.9f), true);
    s.wheel->SetSaturation(colours::Decimal(0.9f), true);
    EXPECT_EQ(colours::ColorToHex(s.wheel->SelectedColor()), c.hex);
    // Through the store's float and back.
    const auto parsed = colours::HexToColor(c.hex);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(colours::ColorToHex(*parsed), c.hex);
  }
  EXPECT_FALSE(colours::HexToColor("E64D1"));
  // Six characters long, so the length alone does not rule it out; the # is no hex digit.
  EXPECT_FALSE(colours::HexToColor("#E64D1"));
  EXPECT_FALSE(colours::HexToColor("E64DXX"));
}

TEST(ColorPaletteController, TheRingShowsThePickUnderTheMarker) {
  for (float hue : {0.0f, 0.37f, 1.0f, 1.5f, 1.95f}) {
    SCOPED_TRACE(hue);
    WheelScene s(45, {0.28f, 0});
    s.Frame();
    s.wheel->SetValue(0.9, true);
    s.wheel->SetSaturation(0.6, true);
    s.wheel->SetHue(hue);
    // Draws again, so that the frame read below shows the hue and amounts just set.
    s.Frame();
    // The marker sits 28 px right of the centre pixel (200, 90) of a 400 x 180 frame.
    const Frame& f = s.renderer->frame();
    // Frame rows count from the top while screen y counts from the bottom, so y 90 becomes row 180
    // - 1 - 90 = 89.
    const Pixel under = f.At(200 + 28, f.height - 1 - 90);
    EXPECT_EQ(under, ToPixel(s.wheel->SelectedColor()));
  }
}

}  // namespace
}  // namespace qm::test
