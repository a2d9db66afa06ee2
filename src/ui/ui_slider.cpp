/*
 * Turns touch and wheel input into a value between two limits, shown by the fill's scale and the
 * handle's place. Both kinds of input end in Set, which clamps, drops an unchanged value, redraws
 * and then raises the event. Dragging needs both flags: a press sets sliderSelected, a beginning
 * touch sets fingerDown, and the end of a touch clears them.
 */
#include "ui/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace qm {

float UISlider::Round(float value, int digits) {
  // In double, so 0.125 is 12.5 hundredths exactly; the default rounding mode goes to even.
  const double scale = std::pow(10.0, digits);
  return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

float UISlider::normalizedValue() const {
  if (mathf::Approximately(minValue, maxValue)) return 0;
  return mathf::InverseLerp(minValue, maxValue, m_Value);
}

void UISlider::SetNormalizedValue(float v) { SetValue(mathf::Lerp(minValue, maxValue, v)); }

float UISlider::ClampValue(float input) const {
  // std::clamp needs its lower bound first, so the limits are sorted; a slider running from 10
  // down to 0 works too.
  return std::clamp(input, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void UISlider::Set(float input, bool sendCallback) {
  if (mathf::IsBad(input)) return;
  const float v = ClampValue(input);
  if (v == m_Value) return;
  m_Value = v;
  UpdateVisuals();
  if (sendCallback) m_OnValueChanged.Raise(v);
}

void UISlider::onCreate() { sliderController = object().GetComponent<LayoutRect>(); }

void UISlider::onStart() {
  cam = Camera::main(engine());
  UpdateVisuals();
}

void UISlider::UpdateVisuals() {
  LayoutRect* track = sliderController.get();
  if (!track) return;
  // Only the picture is rounded, m_Value is not: a fraction of 0.125 is drawn as 0.12.
  const float n = Round(normalizedValue(), 2);
  if (fillArea) {
    const Vec3 s = fillArea->transform().localScale();
    fillArea->transform().SetLocalScale({track->size().x * 100, s.y, s.z});
  }
  if (fillBar) {
    const Vec3 s = fillBar->transform().localScale();
    fillBar->transform().SetLocalScale({n, s.y, s.z});
  }
  if (LayoutRect* handle = sliderButton.get()) {
    handle->anchorMin.x = n;
    handle->anchorMax.x = n;
    handle->anchoredPosition.x = 0;
    handle->Apply();
    const Vec3 p = handle->transform().localPosition();
    handle->transform().SetLocalPosition({Round(p.x, 2), p.y, p.z});
  }
}

void UISlider::onPointerDown(const PointerEvent& e) {
  if (e.button == PointerButton::Left) SliderMove();
}

void UISlider::onFrame() {
  // Comes before the selection check, so the wheel works on a slider that was not pressed.
  OnWheel();
  if (!sliderSelected) return;
  const Input* input = engine().GetService<Input>();
  if (!input) return;
  for (const Touch& t : input->touches()) {
    if (t.phase == TouchPhase::Began) fingerDown = true;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      sliderSelected = false;
      fingerDown = false;
    }
  }
  if (!fingerDown || input->touchCount() == 0) return;
  if (!cam) cam = Camera::main(engine());
  LayoutRect* track = sliderController.get();
  if (!cam || !track) return;
  const Vec3 world = cam->ScreenToWorldPoint(Vec3(input->GetTouch(0).position));
  SetSliderTouch(world.x - track->transform().position().x);
}

void UISlider::SetSliderTouch(float distance) {
  const LayoutRect* track = sliderController.get();
  // The track's size is scaled to world units to match the distance. With size 4, scale 0.5 and
  // distance 0.5, the width is 2 and t is 0.25, so a range of 0 to 10 gives 2.5. Without a track
  // or width, t is 0 and the value becomes minValue.
  const float width = track ? track->size().x * track->transform().lossyScale().x : 0;
  const float t = width > 0 ? mathf::Clamp01(distance / width) : 0;
  SetValue(mathf::Lerp(minValue, maxValue, t));
}

void UISlider::OnWheel() {
  const Input* input = engine().GetService<Input>();
  if (!input || input->wheelNotches() == 0) return;
  Object* under = input->ObjectAt(input->wheelPosition());
  if (under != &object()) return;
  // Two notches on a range of 0 to 10 add 2 * 0.05 * 10 = 1; Set stops the sum at the limits.
  SetValue(m_Value + input->wheelNotches() * kWheelStep * (maxValue - minValue));
}

}  // namespace qm
