// A horizontal slider: a track (the object's LayoutRect, pivot at its left end), an optional
// handle, fill background and fill. A pointer down on it selects it; the first touch then
// drags it (the mouse is finger 0, so it drags too) until a touch ends. The mouse wheel moves
// it by a twentieth of its range per notch.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class UISlider : public Component {
 public:
  using SliderEvent = Event<float>;

  Ref<LayoutRect> sliderController;  // the track, found on creation
  Ref<LayoutRect> sliderButton;      // the handle (optional)
  Object* fillArea = nullptr;        // stretched to the track (optional)
  Object* fillBar = nullptr;         // child of fillArea, scaled to the value (optional)
  float minValue = 0;
  float maxValue = 0;
  float m_Value = 0;  // the initial value
  SliderEvent m_OnValueChanged;
  Ref<Camera> cam;  // the main camera, looked up before the first frame
  bool sliderSelected = false;
  bool fingerDown = false;

  static constexpr float kWheelStep = 0.05f;  // of the range per wheel notch

  float value() const { return m_Value; }
  void SetValue(float v) { Set(v, true); }
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  SliderEvent& onValueChanged() { return m_OnValueChanged; }

  // Selects the slider for dragging (also bindable from a button).
  void SliderMove() { sliderSelected = true; }

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onPointerDown(const PointerEvent& e) override;

  // n × 10^digits rounded to the nearest whole number, halves to the even one.
  static float Round(float value, int digits);

 protected:
  virtual void Set(float input, bool sendCallback);

 private:
  float ClampValue(float input) const;
  void UpdateVisuals();
  void SetSliderTouch(float distance);
  void OnWheel();
};

}  // namespace qm
