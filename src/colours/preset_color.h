// A preset colour pair: a toggle button with a small glimmet in the preset's shell and body
// colours. Switched on, it turns both wheels to its hues, values and saturations and selects
// the options that match; any colour change of a wheel switches it off again.
#pragma once

#include <vector>

#include "colours/custom_color_swap.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class ColorPaletteController;
class PresetColorGroup;
class SpriteToggle;
class SVOption;

class PresetColor : public Component {
 public:
  Ref<ColorPaletteController> shellColorPicker;
  float shellHue = 0;  // turns, as the wheel's Hue
  float shellSat = 1;
  float shellVal = 1;
  std::vector<SVOption*> shellSVOptions;
  Color shellColor;
  Ref<ColorPaletteController> bodyColorPicker;
  float bodyHue = 0;
  float bodySat = 1;
  float bodyVal = 1;
  std::vector<SVOption*> bodySVOptions;
  Color bodyColor;
  Ref<PresetColorGroup> presetGroup;
  Ref<SpriteRenderer> backgroundImage;
  Ref<SpriteRenderer> foregroundImage;
  Color selectionColor{1, 1, 1, 1};
  Ref<CustomColorSwap> customColorSwap;  // taken from the same object on creation
  Ref<SpriteToggle> toggle;              // taken from the same object on creation

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onStart() override;

  // Bound to the toggle's value event; reads the toggle's state, not the argument.
  void OnCheckChange(bool isChecked);
  void SetGlimmetColors();
  void RegisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy);
  void UnregisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy);

 private:
  void OnWheelColorChange(Color color);

  Subscription shellListener_;
  Subscription bodyListener_;
};

}  // namespace qm
