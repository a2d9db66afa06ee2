/*
 * Keeps a rotation, Hue, with a saturation and a value, and turns them into one picked colour.
 * Drags, wheel notches, coasting and the setters change these numbers and then run UpdateMaterial,
 * which feeds the ring's material, and UpdateColor, which asks ColorRingColor for the segment
 * under the marker and raises the events. Both first make sure the geometry exists, so another
 * component can set a hue before onCreate has run here. A drag leaves its speed in omega, and
 * onFrame coasts on it after release.
 */
#include "colours/color_palette_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace qm {
namespace {

// The platform's colour comparison: equal below a squared distance of 1e-10.
bool SameColor(Color a, Color b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// Counter-clockwise angle in degrees from a to b.
float SignedAngle(Vec2 a, Vec2 b) {
  // The cross product carries the sine and the dot product the cosine, both scaled by the two
  // lengths, so the vectors need no normalising: (1, 0) to (0, 1) gives 90.
  const float cross = a.x * b.y - a.y * b.x;
  return std::atan2(cross, Vec2::Dot(a, b)) * mathf::kRad2Deg;
}

}  // namespace

// ------------------------------------------------------------------------------ geometry

void ColorPaletteController::onCreate() {
  SetUpGeometry();
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::EnsureGeometry() {
  if (!geometryReady_) SetUpGeometry();
}

void ColorPaletteController::SetUpGeometry() {
  geometryReady_ = true;
  if (!colorWheelMat) {
    if (SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) {
      colorWheelMat = &sr->material();
    }
  }
  const Vec3 world = transform().position();
  const Camera* cam = Camera::main(engine());
  float halfWidth = 0;
  if (const LayoutRect* rect = object().GetComponent<LayoutRect>()) {
    halfWidth = rect->size().x * transform().lossyScale().x * 0.5f;
  }
  // The radius is the screen distance between the projected centre and a point half a width to its
  // right; without a camera both stay in world units.
  if (cam) {
    centerPoint = cam->WorldToScreenPoint(world).xy();
    const Vec2 edge = cam->WorldToScreenPoint(world + Vec3{halfWidth, 0, 0}).xy();
    paletteRadius = Vec2::Distance(edge, centerPoint);
  } else {
    centerPoint = world.xy();
    paletteRadius = halfWidth;
  }
  if (const Renderer* renderer = engine().GetService<Renderer>()) {
    screenW_ = renderer->screenWidth();
    screenH_ = renderer->screenHeight();
  }
  float degrees = 0;
  if (const LayoutRect* marker = picker.get()) {
    const Vec3 p = marker->transform().localPosition();
    degrees = std::atan2(p.y, p.x) * mathf::kRad2Deg;
    // atan2 gives -180 to 180; a marker straight below the centre gives -90, becomes 270 and so an
    // offset of 0.75 turn.
    if (degrees < 0) degrees += 360;
  }
  pickerHueOffset = degrees / 360;
  if (colorWheelMat) {
    (void)colorWheelMat->SetFloat("_StartingAngle", startingAngle);
    (void)colorWheelMat->SetFloat("_ColorsCount", static_cast<float>(totalNumberofColors));
    (void)colorWheelMat->SetFloat("_WheelsCount", static_cast<float>(m_WheelsCount));
    (void)colorWheelMat->SetFloat("_PickerAngle", pickerHueOffset);
    // The marker's own pixel shows the pick: a band of about one art pixel at the marker.
    const Vec3 p = picker ? picker->transform().localPosition() : Vec3{};
    const float radiusPixels = Vec2{p.x, p.y}.Length() * 100;
    (void)colorWheelMat->SetFloat("_PickerWidth",
                                  radiusPixels > 0 ? 0.75f / (2 * mathf::kPi * radiusPixels) : 0);
  }
}

// ------------------------------------------------------------------------------ colour

double ColorPaletteController::Place(float hue) const {
  return ColorRingPlace(pickerHueOffset, startingAngle, hue, std::max(1, m_WheelsCount));
}

float ColorPaletteController::CorrectedHue(float hue) {
  EnsureGeometry();
  return static_cast<float>(ColorRingColor(Place(hue), totalNumberofColors, sat, val).hue);
}

Color ColorPaletteController::ColorAt(float hue, double saturation, double value) {
  EnsureGeometry();
  return ColorRingColor(Place(hue), totalNumberofColors, saturation, value).color;
}

void ColorPaletteController::SetHue(float hue) {
  if (mathf::IsBad(hue)) return;
  Hue = hue;
  UpdateHue();
}

void ColorPaletteController::UpdateHue() {
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::UpdateMaterial() {
  EnsureGeometry();
  if (!colorWheelMat) return;
  float shown = Hue;
  if (wholeSegment) {
    // Only the drawing snaps; Hue keeps its fraction. With 24 segments, 2 turns and no starting
    // angle, perTurn is 12; Hue 0.3 gives 3.6, cut to 3, and the ring is shown at 3/12 = 0.25.
    const int perTurn = std::max(1, totalNumberofColors / std::max(1, m_WheelsCount));
    const float q =
        std::trunc((Hue + startingAngle / 360) * static_cast<float>(totalNumberofColors) /
                   static_cast<float>(std::max(1, m_WheelsCount)));
    shown = q / static_cast<float>(perTurn);
  }
  (void)colorWheelMat->SetFloat("_Hue", shown);
  if (controlSV) {
    (void)colorWheelMat->SetFloat("_Sat", static_cast<float>(sat));
    (void)colorWheelMat->SetFloat("_Val", static_cast<float>(val));
  }
}

void ColorPaletteController::UpdateColor() {
  EnsureGeometry();
  const double place = Place(Hue);
  const ColorRingPick pick = ColorRingColor(place, totalNumberofColors, sat, val);
  const ColorRingPick background = ColorRingColor(place, totalNumberofColors, 0.9, 0.9);
  const float d = static_cast<float>(pick.hue);
  if (SpriteRenderer* bg = pickerBackgroundColor.get()) bg->SetColor(background.color);
  // The hue event goes out before the colour event, so its listeners still find the earlier
  // selectedColor; previousDiscretedH is stored after both.
  if (d != previousDiscretedH) OnHueChange.Raise(d);
  if (SpriteRenderer* image = pickedColorImage.get()) image->SetColor(pick.color);
  SetSelectedColor(pick.color);
  previousDiscretedH = d;
}

void ColorPaletteController::SetSelectedColor(Color c) {
  if (SameColor(c, selectedColor)) return;
  selectedColor = c;
  OnColorChange.Raise(c);
}

void ColorPaletteController::SetSaturation(double s, bool exact) {
  if (!std::isfinite(s)) return;
  // Clamping comes before the comparison, so pushing on past a limit counts as no change. With a
  // step of 0.01, going from 0.5 to 0.505 is dropped unless exact; an equal value is dropped even
  // then, without an update or event.
  s = std::clamp(s, double(minimumSaturation), double(maximumSaturation));
  if (!exact && std::fabs(s - sat) <= minimumSatValStep) return;
  if (s == sat) return;
  sat = s;
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::SetValue(double v, bool exact) {
  if (!std::isfinite(v)) return;
  v = std::clamp(v, double(minimumValue), double(maximumValue));
  if (!exact && std::fabs(v - val) <= minimumSatValStep) return;
  if (v == val) return;
  val = v;
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::CalculateSaturationAndValue(float amount) {
  if (mathf::IsBad(amount)) return;
  const double a = amount;
  // Up to 1 the amount raises the value at full saturation; beyond 1 it lowers the saturation at
  // full value. Before clamping, 0.5 gives saturation 1 and value 0.5, and 1.5 gives saturation
  // 0.5 and value 1.
  sat = std::clamp(a > 1 ? 2 - a : 1.0, double(minimumSaturation), double(maximumSaturation));
  val = std::clamp(std::min(a, 1.0), double(minimumValue), double(maximumValue));
  UpdateMaterial();
  UpdateColor();
}

// ------------------------------------------------------------------------------ frames

void ColorPaletteController::onStart() { OnHueChange.Raise(previousDiscretedH); }

void ColorPaletteController::onFrame() {
  if (const Renderer* renderer = engine().GetService<Renderer>()) {
    if (renderer->screenWidth() != screenW_ || renderer->screenHeight() != screenH_)
      SetUpGeometry();
  }
  OnWheel();
  const float dt = engine().frameTime();
  if (dragging) {
    // A frame without time measures no speed.
    if (inertia && dt > 0) {
      // The speed is smoothed: a frame of 0.02 s moves omega a fifth of the way to the measured
      // speed, and one of 0.1 s or longer takes it over whole.
      omega = mathf::LerpUnclamped(omega, (theta - previousTheta) / dt, std::min(dt * 10, 1.0f));
      previousTheta = theta;
    }
    return;
  }
  if (omega == 0 || !(dt > 0)) return;
  // The power makes the slowdown independent of the frame rate: at a rate of 0.135, 100 degrees
  // per second become 13.5 after one second, in however many frames. Below 1 degree per second the
  // wheel stops.
  omega *= std::pow(decelerationRate, dt);
  if (std::fabs(omega) < 1) omega = 0;
  Hue += dt * omega / 360;
  if (Hue < 0) Hue += static_cast<float>(m_WheelsCount);
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::OnWheel() {
  const Input* input = engine().GetService<Input>();
  if (!input || input->wheelNotches() == 0) return;
  if (input->ObjectAt(input->wheelPosition()) != &object()) return;
  // One segment of the colour circle per notch.
  omega = 0;
  Hue += input->wheelNotches() * static_cast<float>(m_WheelsCount) /
         static_cast<float>(std::max(1, totalNumberofColors));
  if (Hue < 0) Hue += static_cast<float>(m_WheelsCount);
  UpdateMaterial();
  UpdateColor();
}

// ------------------------------------------------------------------------------ dragging

void ColorPaletteController::onInitializePotentialDrag(const PointerEvent& e) {
  if (e.button == PointerButton::Left) omega = 0;
}

void ColorPaletteController::onBeginDrag(const PointerEvent& e) {
  if (e.button != PointerButton::Left) return;
  dragging = true;
  omega = 0;
  // Movement left over from an earlier drag would otherwise count as speed in the first frame of
  // this one.
  previousTheta = theta;
}

void ColorPaletteController::onDrag(const PointerEvent& e) {
  if (e.button != PointerButton::Left || !dragging) return;
  EnsureGeometry();
  const Vec2 p = e.position - centerPoint;
  const Vec2 q = e.position - e.delta - centerPoint;
  // On the centre there is no angle and no radial direction: nothing changes.
  if (p.Length() <= 0 || q.Length() <= 0) return;
  if (controlSV && paletteRadius > 0) {
    satValAmount = std::clamp(satValAmount + (p.Length() - q.Length()) / paletteRadius, 0.0f, 2.0f);
    CalculateSaturationAndValue(satValAmount);
  }
  // The angle runs from the new position to the old one, so a turn from (1, 0) to (0, 1) gives -90
  // and lowers Hue by 0.25.
  const float a = SignedAngle(p, q);
  theta += a;
  Hue += a / 360;
  if (Hue < 0) Hue += static_cast<float>(m_WheelsCount);
  UpdateMaterial();
  UpdateColor();
}

void ColorPaletteController::onEndDrag(const PointerEvent& e) {
  if (e.button == PointerButton::Left) dragging = false;
}

}  // namespace qm
