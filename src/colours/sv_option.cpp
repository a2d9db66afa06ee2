/*
 * Ties a toggle button to a colour wheel in both directions: the wheel's hue events recolour the
 * option's sprites, and toggle changes push the option's saturation and value into the wheel.
 * Enabling subscribes to the hue first, then sets the toggle from the stored settings, and a frame
 * later registers with the preset group.
 */
#include "colours/sv_option.h"

#include <string>

#include "colours/color_palette_controller.h"
#include "colours/color_text.h"
#include "colours/preset_color_group.h"
#include "platform/store/store.h"
#include "profile/store_keys.h"
#include "ui/sprite_toggle.h"

namespace qm {
namespace {

constexpr Color kForegroundGrey{0.9f, 0.9f, 0.9f, 1};

}  // namespace

void SVOption::onEnable() {
  if (ColorPaletteController* wheel = ColorPaltte.get()) {
    hueListener_ = wheel->OnHueChange.Subscribe([this](float hue) { OnHueChange(hue); });
  }
  if (!toggle) toggle = object().GetComponent<SpriteToggle>();
  if (SpriteToggle* t = toggle.get()) {
    const bool saved =
        IsSavedInSettingsStore(anatomy == CustomColorSwap::Anatomy::Body ? "Body" : "Shell");
    // One that does not match goes off quietly: its values must not replace the stored ones.
    if (saved) {
      t->SetIsOn(true);
    } else {
      t->SetIsOnWithoutNotify(false);
    }
    // The argument is ignored, so false here still applies the option's values to the wheel.
    if (t->isOn()) OnCheckChange(false);
  }
  StartRoutine(SetPresetColor(presetColorGroup.get()));
}

void SVOption::onDisable() { hueListener_.Reset(); }

Routine SVOption::SetPresetColor(PresetColorGroup* group) {
  co_await NextFrame{};
  if (!group) co_return;
  // Leaving before joining keeps a repeated enable from adding to an earlier registration. The
  // option may have been disabled during the frame's wait, hence the check below.
  group->UnregisterOption(this, anatomy);
  if (isActiveAndEnabled()) group->RegisterOption(this, anatomy);
}

bool SVOption::IsSavedInSettingsStore(const char* part) const {
  const SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store) return false;
  const std::string name(part);
  // Exact float comparison: a stored value that is only close to the option's does not count as a
  // match.
  return Value == store->GetFloat(name + "Val", keys::kDefaultSatVal) &&
         Saturation == store->GetFloat(name + "Sat", keys::kDefaultSatVal);
}

void SVOption::OnCheckChange(bool /*isChecked*/) {
  RefreshSprites();
  if (ColorPaletteController* wheel = ColorPaltte.get()) {
    wheel->SetValue(colours::Decimal(Value));
    wheel->SetSaturation(colours::Decimal(Saturation));
  }
}

void SVOption::PresetCheck(float value, float saturation) {
  if (value == Value && saturation == Saturation && toggle) toggle->SetIsOn(true);
}

void SVOption::OnHueChange(float hue) {
  // Hues from 0.96 to 1 give a grey instead of a colour. Value 0.9 with saturation 0.9 gives 0.75
  // / 1.5 = 0.5; value 1 with saturation 0.5 gives 1.25 / 1.5, about 0.83.
  if (hue >= 0.96f && hue <= 1) {
    const double grey = (colours::Decimal(Value) - colours::Decimal(Saturation) + 0.75) / 1.5;
    color = {static_cast<float>(grey), static_cast<float>(grey), static_cast<float>(grey), 1};
  } else {
    double rgb[3];
    HsvToRgb(hue, colours::Decimal(Saturation), colours::Decimal(Value), rgb);
    color = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), 1};
  }
  RefreshSprites();
}

void SVOption::RefreshSprites() {
  const bool on = toggle && toggle->isOn();
  if (SpriteRenderer* fg = ForegroundImage.get()) fg->SetColor(kForegroundGrey);
  if (SpriteRenderer* bg = BackgroundImage.get()) bg->SetColor(on ? color : Color::Clear());
  if (CustomColorSwap* glimmet = customColorSwap.get()) {
    glimmet->SetToCustomMaterial();
    glimmet->SetColor(color, anatomy);
  }
}

}  // namespace qm
