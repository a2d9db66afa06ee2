/*
 * Connects the two colour wheels to the player's profile and the settings store. While the page is
 * enabled, each colour a wheel reports is copied to the profile; the wheels' numbers reach the
 * store only through SaveCustomGlimmetColors, while the on/off switch is put there at once. The
 * wheels are rebuilt from hue, value and saturation, not from the hexadecimal colours saved beside
 * them.
 */
#include "colours/menu_custom_glimmet_colors.h"

#include <algorithm>

#include "colours/color_palette_controller.h"
#include "colours/color_text.h"
#include "colours/custom_color_swap.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"
#include "profile/playfab_manager.h"
#include "profile/store_keys.h"

namespace qm {
namespace {

// A stored number that is not one reads as its default.
float StoredFloat(const SettingsStore& store, const char* key, float fallback) {
  const float v = store.GetFloat(key, fallback);
  return mathf::IsBad(v) ? fallback : v;
}

}  // namespace

MenuCustomGlimmetColors::MenuCustomGlimmetColors() {
  BindMethod("OpenColorPickerCanvas", [this] { OpenColorPickerCanvas(); });
  BindMethod("CloseColorPickerCanvas", [this] { CloseColorPickerCanvas(); });
  BindMethod("SaveCustomGlimmetColors", [this] { SaveCustomGlimmetColors(); });
  BindMethod("OnCustomColorOnOffButton", [this] { OnCustomColorOnOffButton(); });
}

void MenuCustomGlimmetColors::onCreate() { cam = Camera::main(engine()); }

void MenuCustomGlimmetColors::onEnable() {
  if (ColorPaletteController* shell = shellColorPicker.get()) {
    // Subscribed before loading, so that the colours the loading produces reach the profile too.
    shellListener_ = shell->OnColorChange.Subscribe([this](Color c) { StoreShellColors(c); });
    LoadWheel(*shell, keys::kShellHue, keys::kShellVal, keys::kShellSat);
  }
  if (ColorPaletteController* body = bodyColorPicker.get()) {
    bodyListener_ = body->OnColorChange.Subscribe([this](Color c) { StoreBodyColors(c); });
    LoadWheel(*body, keys::kBodyHue, keys::kBodyVal, keys::kBodySat);
  }
  ShowOnOffState();
}

void MenuCustomGlimmetColors::onDisable() {
  // The listeners capture this page; once they are reset, the wheels no longer change the profile
  // through it.
  shellListener_.Reset();
  bodyListener_.Reset();
}

void MenuCustomGlimmetColors::LoadWheel(ColorPaletteController& wheel, const char* hueKey,
                                        const char* valKey, const char* satKey) {
  const SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store) return;
  // A negative stored hue reads as 0. The two updates are needed because SetValue and
  // SetSaturation return early when nothing changes and would then leave the new hue unshown.
  wheel.Hue = std::max(0.0f, StoredFloat(*store, hueKey, 0));
  wheel.UpdateMaterial();
  wheel.UpdateColor();
  // Exactly the stored values: the minimum step is for drags. The setters clamp.
  wheel.SetValue(colours::Decimal(StoredFloat(*store, valKey, keys::kDefaultSatVal)), true);
  wheel.SetSaturation(colours::Decimal(StoredFloat(*store, satKey, keys::kDefaultSatVal)), true);
}

void MenuCustomGlimmetColors::ShowOnOffState() {
  const PlayerProperties* profile = PlayerProperties::instance.get();
  // Without a profile the page shows custom colours as off.
  const bool on = profile && profile->useCustomColors;
  if (SpriteRenderer* sr = SpriteOnOffButton.get()) sr->SetSprite(spriteOnOff[on ? 0 : 1]);
  if (CustomColorSwap* glimmet = mainGlimmet.get()) {
    if (on) {
      glimmet->SetToCustomMaterial();
    } else {
      glimmet->SetToDefaultMaterial();
    }
  }
}

void MenuCustomGlimmetColors::OnCustomColorOnOffButton() {
  PlayerProperties* profile = PlayerProperties::instance.get();
  if (!profile) return;
  // The profile changes first because ShowOnOffState reads it. The store gets 1 or 0, but Save is
  // not called here.
  profile->useCustomColors = !profile->useCustomColors;
  ShowOnOffState();
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    store->SetInt(keys::kUseCustomColors, profile->useCustomColors ? 1 : 0);
  }
}

void MenuCustomGlimmetColors::OpenColorPickerCanvas() {
  if (colorPickerCanvas) colorPickerCanvas->SetActive(true);
  // Tries again when onCreate found no main camera.
  if (!cam) cam = Camera::main(engine());
}

void MenuCustomGlimmetColors::CloseColorPickerCanvas() {
  if (colorPickerCanvas) colorPickerCanvas->SetActive(false);
}

void MenuCustomGlimmetColors::StoreShellColors(Color color) {
  if (PlayerProperties* profile = PlayerProperties::instance.get()) profile->shellColor = color;
}

void MenuCustomGlimmetColors::StoreBodyColors(Color color) {
  if (PlayerProperties* profile = PlayerProperties::instance.get()) profile->bodyColor = color;
}

void MenuCustomGlimmetColors::SaveCustomGlimmetColors() {
  SettingsStore* store = engine().GetService<SettingsStore>();
  ColorPaletteController* shell = shellColorPicker.get();
  ColorPaletteController* body = bodyColorPicker.get();
  // All or nothing: with one wheel missing the other is not saved either.
  if (!store || !shell || !body) return;
  store->SetFloat(keys::kShellHue, shell->Hue);
  // Narrowed to float here; Decimal in LoadWheel turns a stored 0.9f back into 0.9, so saving and
  // loading does not drift.
  store->SetFloat(keys::kShellVal, static_cast<float>(shell->val));
  store->SetFloat(keys::kShellSat, static_cast<float>(shell->sat));
  store->SetFloat(keys::kBodyHue, body->Hue);
  store->SetFloat(keys::kBodyVal, static_cast<float>(body->val));
  store->SetFloat(keys::kBodySat, static_cast<float>(body->sat));
  store->SetString(keys::kShellColor, colours::ColorToHex(shell->SelectedColor()));
  store->SetString(keys::kBodyColor, colours::ColorToHex(body->SelectedColor()));
  // A failed save is only logged; the profile and the upload still follow.
  if (!store->Save()) Log::Error("colours", "Settings could not be saved");
  if (PlayerProperties* profile = PlayerProperties::instance.get()) {
    // The listeners run only when a picked colour changes, so this also covers a profile that
    // appeared since the last change.
    profile->shellColor = shell->SelectedColor();
    profile->bodyColor = body->SelectedColor();
  }
  Log::Info("colours", "Saving Custom Colors");
  // Logged out the colours stay on the device; the login this starts does not upload them.
  PlayfabManager* playfab = PlayfabManager::instance.get();
  if (playfab && playfab->IsClientLoggedIn()) playfab->UpdateCustomGlimmetColors();
}

}  // namespace qm
