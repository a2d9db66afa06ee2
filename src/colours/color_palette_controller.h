// A colour wheel: a ring of segments (all hues but the last, a grey) drawn by the ring
// material, turned by dragging around its centre and coasting after release. The colour under
// the fixed marker is picked; dragging towards or away from the centre changes value and
// saturation. Reports the picked colour and the discrete hue through two events.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

using ColorChangeEvent = Event<Color>;
using HueChangeEvent = Event<float>;

class ColorPaletteController : public Component {
 public:
  Ref<LayoutRect> picker;                     // the marker; its local position gives its angle
  Ref<SpriteRenderer> pickedColorImage;       // shows the picked colour (optional)
  Ref<SpriteRenderer> pickerBackgroundColor;  // the picked hue at 0.9/0.9 (optional)
  Material* colorWheelMat = nullptr;          // the ring; the object's renderer's when unset
  int totalNumberofColors = 24;               // segments, the grey one included
  int m_WheelsCount = 2;                      // turns of the ring through all segments
  float startingAngle = 0;                    // degrees, the ring's beginning, from +x
  bool controlSV = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // of the turning speed kept per second
  bool wholeSegment = false;
  float minimumSatValStep = 0.01f;
  float minimumSaturation = 0.25f;
  float maximumSaturation = 1.0f;
  float minimumValue = 0.25f;
  float maximumValue = 1.0f;
  bool dragging = false;
  float satValAmount = 1.0f;  // radial position 0..2
  float omega = 0;            // degrees per second
  float previousTheta = 0;    // degrees
  float theta = 0;            // degrees turned by drags
  float previousDiscretedH = 0;
  double sat = 1.0;  // double: the stored decimals are kept exactly
  double val = 1.0;
  Color selectedColor{0, 0, 0, 0};
  float Hue = 0;  // turns, normally 0..wheelsCount
  ColorChangeEvent OnColorChange;
  HueChangeEvent OnHueChange;
  Vec2 centerPoint;           // screen pixels
  float paletteRadius = 0;    // screen pixels
  float pickerHueOffset = 0;  // turns, counter-clockwise from +x

  int wheelsCount() const { return m_WheelsCount; }
  double Saturation() const { return sat; }
  double Value() const { return val; }
  // Clamped; a change within minimumSatValStep is ignored (drags), unless exact.
  void SetSaturation(double s, bool exact = false);
  void SetValue(double v, bool exact = false);
  Color SelectedColor() const { return selectedColor; }
  void SetSelectedColor(Color c);

  void SetHue(float hue);
  void UpdateHue();
  void UpdateMaterial();
  void UpdateColor();
  float CorrectedHue(float hue);
  // The colour the wheel makes at rotation `hue` and that saturation and value (the grey in
  // the last segment).
  Color ColorAt(float hue, double saturation, double value);
  void CalculateSaturationAndValue(float amount);

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void onInitializePotentialDrag(const PointerEvent& e) override;
  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onEndDrag(const PointerEvent& e) override;

 private:
  // Centre, radius and marker angle; again whenever the screen size changes.
  void SetUpGeometry();
  void EnsureGeometry();
  double Place(float hue) const;
  void OnWheel();

  bool geometryReady_ = false;
  int screenW_ = 0;
  int screenH_ = 0;
};

}  // namespace qm
