// A saturation/value option for one part of the glimmet: a toggle button whose small glimmet
// shows that part in the wheel's current hue at the option's saturation and value. Switched on
// (or off), it sets the wheel's saturation and value.
#pragma once

#include "colours/custom_color_swap.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class ColorPaletteController;
class PresetColorGroup;
class SpriteToggle;

class SVOption : public Component {
 public:
  Ref<CustomColorSwap> customColorSwap;
  CustomColorSwap::Anatomy anatomy = CustomColorSwap::Anatomy::Shell;
  Ref<SpriteRenderer> BackgroundImage;
  Ref<SpriteRenderer> ForegroundImage;
  Ref<SpriteToggle> toggle;  // taken from the same object when missing
  float Saturation = 1;
  float Value = 1;
  Ref<ColorPaletteController> ColorPaltte;
  Color color;
  Ref<PresetColorGroup> presetColorGroup;

  void onEnable() override;
  void onDisable() override;

  // Bound to the toggle's value event, on and off alike.
  void OnCheckChange(bool isChecked);
  // A preset with exactly this value and saturation switches the option on.
  void PresetCheck(float value, float saturation);
  // Whether the option's value and saturation are the stored ones of "Shell" or "Body".
  bool IsSavedInSettingsStore(const char* anatomy) const;

 private:
  void OnHueChange(float hue);
  void RefreshSprites();
  Routine SetPresetColor(PresetColorGroup* group);

  Subscription hueListener_;
};

}  // namespace qm
