// The settings menu: the vibration switch, the swipe-sensitivity slider (its value is
// 1 - sensitivity), and the ways to the audio page, the colours page, the name page and the
// account page. Saves the settings store whenever one of its pages closes.
#pragma once

#include <array>
#include <string>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MenuUI;
class MessageBox;
class PlayerName;
class UISlider;

class MenuSettingsUI : public Component {
 public:
  Ref<UISlider> teleportSwipeSensititySlider;
  Ref<MessageBox> MessageBoxNoConnection;
  Ref<MenuUI> mainSettingsMenu;
  Ref<MenuUI> audioSettingsMenu;
  Ref<MenuUI> CustomGlimmetColorsMenu;
  Ref<PlayerName> changePlayerNameMenu;
  Ref<SpriteRenderer> SpriteOnOffButton;
  std::array<const Sprite*, 2> spriteOnOff{};  // [0] vibration off, [1] on
  // The game's web site, in front of "/deleteaccount/?playfabID=" (a build setting).
  std::string accountPageEndpoint;

  MenuSettingsUI();

  void onEnable() override;
  void onDisable() override;
  void onStart() override;

  void OnAudioSettingsButton();
  void OnCustomGlimmetColorsButton();
  void OnChangePlayerNameButton();
  void OnVibrationOnOffButton();
  void OnDeleteAccountButton();
  void OnMenuClose();

  // "Quillmoor"'s account page for a back-end id, the id percent-encoded.
  static std::string AccountPageUrl(const std::string& endpoint, const std::string& playfabID);

 private:
  void OnDashSliderChange(float value);
  void SetVibrationOnOffSprite(int state);
  bool LoggedIn() const;

  Subscription sliderListener_;
};

}  // namespace qm
