/*
 * Runs the desktop settings page. The setting buttons write their new value to the settings store
 * and then call Refresh, which reads everything back and redraws the page, so no button has to
 * update its own picture. Fullscreen differs: the device's live state decides it, shownFullscreen_
 * keeps what was last drawn, and onFrame compares the two so that a change made elsewhere reaches
 * both the store and the page.
 */
#include "menus/desktop_settings_ui.h"

#include <algorithm>

#include "platform/device/device.h"
#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

// Defaults of the desktop keys (see store_keys.h).
constexpr bool kQuickRestartDefault = true;
constexpr bool kReduceFlashingDefault = false;
constexpr bool kReduceShakeDefault = false;

// Zero stands for a window size that matches no offered scale.
std::string ScaleWords(int scale) { return scale > 0 ? std::to_string(scale) + "x" : "Custom"; }

std::string CapWords(int cap) { return cap > 0 ? std::to_string(cap) + " fps" : "Display"; }

}  // namespace

// Both sides must match the same factor: twice the base width with three times the base height
// gives 0, not 2 or 3.
int DesktopSettingsUI::ScaleOf(int width, int height) {
  for (const int s : kWindowScales) {
    if (width == kBaseWidth * s && height == kBaseHeight * s) return s;
  }
  return 0;
}

bool DesktopSettingsUI::OffersScale(int scale) {
  return std::find(kWindowScales.begin(), kWindowScales.end(), scale) != kWindowScales.end();
}

void DesktopSettingsUI::onEnable() { Refresh(); }

void DesktopSettingsUI::onFrame() {
  // F11 (or the window manager) may change fullscreen while the page shows.
  const Device* device = engine().GetService<Device>();
  const bool now = device && device->fullscreen();
  // Refresh updates shownFullscreen_, so the store is written once per change and not on every
  // frame.
  if (now == shownFullscreen_) return;
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    SettingsStoreExtra::SetBool(*store, keys::kFullscreen, now);
  }
  Refresh();
}

void DesktopSettingsUI::Refresh() {
  for (Label& label : labels) {
    // Fixed labels are written only while still empty, so later refreshes leave them alone.
    if (label.text && label.text->chars.empty()) ShowText(label.text.get(), label.words);
  }
  const SettingsStore* store = engine().GetService<SettingsStore>();
  const Device* device = engine().GetService<Device>();
  // Set before the store check below; otherwise, with no store, onFrame would see a difference and
  // refresh on every frame after a change.
  shownFullscreen_ = device && device->fullscreen();
  ShowSwitch(fullscreenOnOff.get(), shownFullscreen_);
  if (!store) return;
  ShowSwitch(quickRestartOnOff.get(),
             SettingsStoreExtra::GetBool(*store, keys::kQuickRestart, kQuickRestartDefault));
  ShowSwitch(reduceFlashingOnOff.get(),
             SettingsStoreExtra::GetBool(*store, keys::kReduceFlashing, kReduceFlashingDefault));
  ShowSwitch(reduceShakeOnOff.get(),
             SettingsStoreExtra::GetBool(*store, keys::kReduceShake, kReduceShakeDefault));
  int scale = store->GetInt(keys::kWindowScale, 0);
  // A stored scale that is on offer is shown as it is; for anything else the window's real size
  // decides, and an unmatched size reads "Custom".
  if (!OffersScale(scale)) {
    const WindowPlace place = device ? device->windowPlace() : WindowPlace{};
    scale = ScaleOf(place.width, place.height);
  }
  ShowText(windowScaleText.get(), ScaleWords(scale));
  ShowText(frameRateCapText.get(), CapWords(store->GetInt(keys::kFrameRateCap, 0)));
}

void DesktopSettingsUI::OnDesktopSettingsButton() {
  if (MenuUI* main = mainSettingsMenu.get()) main->CloseMenu();
  if (MenuUI* page = desktopSettingsMenu.get()) page->OpenMenu(mainSettingsMenu.get(), true);
}

void DesktopSettingsUI::OnFullscreenButton() {
  Device* device = engine().GetService<Device>();
  const bool want = !shownFullscreen_;
  if (device) device->SetFullscreen(want);
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    // What the window did: without a window there is no fullscreen to keep.
    SettingsStoreExtra::SetBool(*store, keys::kFullscreen, device && device->fullscreen());
  }
  Refresh();
}

void DesktopSettingsUI::OnWindowScaleButton() {
  SettingsStore* store = engine().GetService<SettingsStore>();
  Device* device = engine().GetService<Device>();
  if (!store) return;
  int current = store->GetInt(keys::kWindowScale, 0);
  // With no scale stored, the cycle starts from the window's own size. An exact 2x window counts
  // as 2, so the press moves past it; a custom size counts as 0 and takes the smallest scale.
  if (current == 0 && device) {
    const WindowPlace place = device->windowPlace();
    current = ScaleOf(place.width, place.height);
  }
  // The next scale up, round to the smallest.
  const auto next = std::upper_bound(kWindowScales.begin(), kWindowScales.end(), current);
  // The search relies on kWindowScales being in ascending order; past the last entry it wraps to
  // the front.
  const int scale = next == kWindowScales.end() ? kWindowScales.front() : *next;
  store->SetInt(keys::kWindowScale, scale);
  SettingsStoreExtra::SetBool(*store, keys::kFullscreen, false);
  if (device) device->SetWindowSize(kBaseWidth * scale, kBaseHeight * scale);
  Refresh();
}

// The default passed here must be the one Refresh uses for the key. With nothing stored, quick
// restart reads as on, so the first press stores off; a different default could make that press
// appear to do nothing.
void DesktopSettingsUI::Flip(const char* key, bool defaultOn) {
  SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store) return;
  SettingsStoreExtra::SetBool(*store, key, !SettingsStoreExtra::GetBool(*store, key, defaultOn));
  Refresh();
}

void DesktopSettingsUI::OnQuickRestartButton() { Flip(keys::kQuickRestart, kQuickRestartDefault); }
void DesktopSettingsUI::OnReduceFlashingButton() {
  Flip(keys::kReduceFlashing, kReduceFlashingDefault);
}
void DesktopSettingsUI::OnReduceShakeButton() { Flip(keys::kReduceShake, kReduceShakeDefault); }

void DesktopSettingsUI::OnFrameRateCapButton() {
  SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store) return;
  const int current = store->GetInt(keys::kFrameRateCap, 0);
  const auto at = std::find(kFrameRateCaps.begin(), kFrameRateCaps.end(), current);
  // A cap set on the command line that the cycle does not hold goes back to the display's.
  const auto next = at == kFrameRateCaps.end() || at + 1 == kFrameRateCaps.end()
                        ? kFrameRateCaps.begin()
                        : at + 1;
  store->SetInt(keys::kFrameRateCap, *next);
  Refresh();
}

void DesktopSettingsUI::ShowSwitch(SpriteRenderer* picture, bool on) {
  // Index 0 holds the off picture and index 1 the on picture.
  if (picture) picture->SetSprite(spriteOnOff[on ? 1 : 0]);
}

void DesktopSettingsUI::ShowText(PixelText* text, const std::string& words) {
  // Refresh passes over every row, so text that already reads the same is not set again.
  if (!text || text->Utf8Text() == words) return;
  text->SetText(words);
}

}  // namespace qm
