/*
 * Changes made here go straight into the settings store or the player's profile, and OnMenuClose
 * then asks the store to save. The buttons that lead to another menu page close the main settings
 * page first and hand it to the page they open. Those for colours and the player name first need a
 * logged-in client, and show the connection message otherwise. Services and scene references are
 * looked up at each use and tested for null, so a missing one skips its step.
 */
#include "menus/menu_settings_ui.h"

#include "platform/device/device.h"
#include "platform/net/net.h"
#include "platform/store/store.h"
#include "profile/player_name.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/ui_slider.h"

namespace qm {

MenuSettingsUI::MenuSettingsUI() {
  BindMethod("OnAudioSettingsButton", [this] { OnAudioSettingsButton(); });
  BindMethod("OnCustomGlimmetColorsButton", [this] { OnCustomGlimmetColorsButton(); });
  BindMethod("OnChangePlayerNameButton", [this] { OnChangePlayerNameButton(); });
  BindMethod("OnVibrationOnOffButton", [this] { OnVibrationOnOffButton(); });
  BindMethod("OnDeleteAccountButton", [this] { OnDeleteAccountButton(); });
  BindMethod("OnMenuClose", [this] { OnMenuClose(); });
}

void MenuSettingsUI::onEnable() {
  if (UISlider* slider = teleportSwipeSensititySlider.get()) {
    // The subscription is kept in sliderListener_ so that onDisable can end it. The callback
    // captures this, so it must not outlast the component.
    sliderListener_ =
        slider->onValueChanged().Subscribe([this](float v) { OnDashSliderChange(v); });
  }
}

void MenuSettingsUI::onDisable() { sliderListener_.Reset(); }

void MenuSettingsUI::onStart() {
  if (UISlider* slider = teleportSwipeSensititySlider.get()) {
    if (const PlayerProperties* profile = PlayerProperties::instance.get()) {
      // The slider runs opposite to the sensitivity: a sensitivity of 0.3 puts it at 0.7, and
      // OnDashSliderChange turns 0.7 back into 0.3.
      slider->SetValue(1 - profile->teleportSwipeSensitivity());
    }
  }
  const SettingsStore* store = engine().GetService<SettingsStore>();
  // Vibration counts as on when nothing is stored yet. The call also writes the value back, so the
  // first start leaves an explicit 1 in the store.
  SetVibrationOnOffSprite(store ? store->GetInt(keys::kVibration, 1) : 1);
}

bool MenuSettingsUI::LoggedIn() const {
  const net::ClientApi* api = engine().GetService<net::ClientApi>();
  return api && api->IsClientLoggedIn();
}

void MenuSettingsUI::OnAudioSettingsButton() {
  if (MenuUI* main = mainSettingsMenu.get()) main->CloseMenu();
  if (MenuUI* audio = audioSettingsMenu.get()) audio->OpenMenu(mainSettingsMenu.get(), true);
}

void MenuSettingsUI::OnCustomGlimmetColorsButton() {
  // Tested before the main page closes, so a refused player still has a page to return to.
  if (!LoggedIn()) {
    if (MessageBoxNoConnection) MessageBoxNoConnection->ShowWindow();
    return;
  }
  if (MenuUI* main = mainSettingsMenu.get()) main->CloseMenu();
  if (MenuUI* colours = CustomGlimmetColorsMenu.get())
    colours->OpenMenu(mainSettingsMenu.get(), true);
}

void MenuSettingsUI::OnChangePlayerNameButton() {
  if (!LoggedIn()) {
    if (MessageBoxNoConnection) MessageBoxNoConnection->ShowWindow();
    return;
  }
  if (MenuUI* main = mainSettingsMenu.get()) main->CloseMenu();
  if (PlayerName* name = changePlayerNameMenu.get()) name->ShowMenu(false, mainSettingsMenu.get());
}

void MenuSettingsUI::OnVibrationOnOffButton() {
  const SettingsStore* store = engine().GetService<SettingsStore>();
  const int state = store ? store->GetInt(keys::kVibration, 1) : 1;
  // A stored value other than 1 counts as off, so a press leads to 1 from there: 1 gives 0, 0
  // gives 1, and a stray 5 gives 1.
  SetVibrationOnOffSprite(state == 1 ? 0 : 1);
}

void MenuSettingsUI::SetVibrationOnOffSprite(int state) {
  // Anything but exactly 1 is off, and never an index past the two pictures.
  const int shown = state == 1 ? 1 : 0;
  if (SpriteRenderer* sr = SpriteOnOffButton.get())
    sr->SetSprite(spriteOnOff[static_cast<size_t>(shown)]);
  if (SettingsStore* store = engine().GetService<SettingsStore>())
    store->SetInt(keys::kVibration, state);
}

void MenuSettingsUI::OnDashSliderChange(float value) {
  if (PlayerProperties* profile = PlayerProperties::instance.get()) {
    profile->SetTeleportSwipeSensitivity(1 - value);
  }
}

// Letters, digits and - _ . ~ pass through, and each other byte becomes % and two hex digits, high
// half first: "a b/1" gives "a%20b%2F1". Only the id is encoded; the endpoint is used as it is, so
// it should not end in a slash.
std::string MenuSettingsUI::AccountPageUrl(const std::string& endpoint, const std::string& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The bytes must be unsigned: a plain char may be negative from 0x80 up, and c >> 4 would then
  // index before kHex.
  for (const unsigned char c : id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return endpoint + "/deleteaccount/?playfabID=" + encoded + "&game=Quillmoor";
}

void MenuSettingsUI::OnDeleteAccountButton() {
  const PlayerProperties* profile = PlayerProperties::instance.get();
  // Without a back-end id there is no account page to open and nothing to clear.
  if (!profile || profile->playfabID.empty()) {
    if (MessageBoxNoConnection) MessageBoxNoConnection->ShowWindow();
    return;
  }
  if (Device* device = engine().GetService<Device>()) {
    if (!device->OpenURL(AccountPageUrl(accountPageEndpoint, profile->playfabID))) {
      Log::Warning("menus", "The account page could not be opened");
    }
  }
  if (SettingsStore* store = engine().GetService<SettingsStore>())
    store->SetInt(keys::kLicenceAccepted, 0);
}

void MenuSettingsUI::OnMenuClose() {
  SettingsStore* store = engine().GetService<SettingsStore>();
  // A failed save is only logged; the values set earlier are not rolled back here.
  if (store && !store->Save()) Log::Error("menus", "Settings could not be saved");
}

}  // namespace qm
