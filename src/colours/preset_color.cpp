/*
 * Applies a preset pair of shell and body colours to the two wheels when its toggle is on, and
 * shows the pair on its own glimmet. Control runs both ways: OnCheckChange pushes hue, value and
 * saturation into the wheels, and a colour change reported by either wheel switches the toggle off
 * through OnWheelColorChange. The registered options are told the preset's value and saturation
 * after their wheel has been set.
 */
#include "colours/preset_color.h"

#include <algorithm>

#include "colours/color_palette_controller.h"
#include "colours/color_text.h"
#include "colours/preset_color_group.h"
#include "colours/sv_option.h"
#include "ui/sprite_toggle.h"

namespace qm {
namespace {

constexpr Color kForegroundGrey{0.9f, 0.9f, 0.9f, 1};

// A second entry would run the option's PresetCheck twice for one preset.
void AddOnce(std::vector<SVOption*>& list, SVOption* option) {
  if (std::find(list.begin(), list.end(), option) == list.end()) list.push_back(option);
}

}  // namespace

void PresetColor::onCreate() {
  customColorSwap = object().GetComponent<CustomColorSwap>();
  toggle = object().GetComponent<SpriteToggle>();
}

void PresetColor::onEnable() {
  if (ColorPaletteController* shell = shellColorPicker.get()) {
    shellListener_ = shell->OnColorChange.Subscribe([this](Color c) { OnWheelColorChange(c); });
  }
  if (ColorPaletteController* body = bodyColorPicker.get()) {
    bodyListener_ = body->OnColorChange.Subscribe([this](Color c) { OnWheelColorChange(c); });
  }
}

void PresetColor::onDisable() {
  shellListener_.Reset();
  bodyListener_.Reset();
}

void PresetColor::onStart() {
  if (PresetColorGroup* group = presetGroup.get()) group->RegisterPreset(this);
  CustomColorSwap* glimmet = customColorSwap.get();
  if (glimmet) glimmet->SetToCustomMaterial();
  // As the wheels will make them; on the grey segment, the grey that is applied.
  if (ColorPaletteController* shell = shellColorPicker.get()) {
    shellColor = shell->ColorAt(shellHue, colours::Decimal(shellSat), colours::Decimal(shellVal));
  }
  if (ColorPaletteController* body = bodyColorPicker.get()) {
    bodyColor = body->ColorAt(bodyHue, colours::Decimal(bodySat), colours::Decimal(bodyVal));
  }
  // Has to follow SetToCustomMaterial, which paints the profile's colours; these replace them.
  if (glimmet) glimmet->SetColors(shellColor, bodyColor);
  OnCheckChange(false);
}

void PresetColor::OnCheckChange(bool /*isChecked*/) {
  // The toggle is read once, before the colours are applied. Applying them can make a wheel report
  // a change, and OnWheelColorChange then switches this toggle off; the outer call still holds
  // true and paints the selection colour last.
  const bool on = toggle && toggle->isOn();
  if (on) SetGlimmetColors();
  if (SpriteRenderer* fg = foregroundImage.get()) fg->SetColor(kForegroundGrey);
  if (SpriteRenderer* bg = backgroundImage.get())
    bg->SetColor(on ? selectionColor : Color::Clear());
}

void PresetColor::SetGlimmetColors() {
  if (ColorPaletteController* shell = shellColorPicker.get()) {
    // Each setter can raise the wheel's event by itself, so listeners may see the new hue with the
    // old value first.
    shell->SetHue(shellHue);
    shell->SetValue(colours::Decimal(shellVal));
    shell->SetSaturation(colours::Decimal(shellSat));
  }
  // By index: an option may register while the chain runs.
  for (size_t i = 0; i < shellSVOptions.size(); ++i)
    shellSVOptions[i]->PresetCheck(shellVal, shellSat);
  if (ColorPaletteController* body = bodyColorPicker.get()) {
    body->SetHue(bodyHue);
    body->SetValue(colours::Decimal(bodyVal));
    body->SetSaturation(colours::Decimal(bodySat));
  }
  for (size_t i = 0; i < bodySVOptions.size(); ++i) bodySVOptions[i]->PresetCheck(bodyVal, bodySat);
}

void PresetColor::OnWheelColorChange(Color /*color*/) {
  if (toggle) toggle->SetIsOn(false);
  // Clears the highlight even when there is no toggle.
  OnCheckChange(false);
}

void PresetColor::RegisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy) {
  if (!option) return;
  if (anatomy == CustomColorSwap::Anatomy::Body) AddOnce(bodySVOptions, option);
  if (anatomy == CustomColorSwap::Anatomy::Shell) AddOnce(shellSVOptions, option);
}

void PresetColor::UnregisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy) {
  // Erasing an option that was not registered changes nothing.
  if (anatomy == CustomColorSwap::Anatomy::Body) std::erase(bodySVOptions, option);
  if (anatomy == CustomColorSwap::Anatomy::Shell) std::erase(shellSVOptions, option);
}

}  // namespace qm
