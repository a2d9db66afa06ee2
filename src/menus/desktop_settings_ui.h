// The desktop game's own settings. On the main settings page: fullscreen, which follows F11
// while the page shows, and the window's size, cycling 3, 4 and 6 times 320x180. On a page of
// their own: quick restart, reduced flashing, reduced shake and the frame-rate cap (used when
// the display does not pace the game). Every change goes to the settings store at once; the
// store is saved as the page closes, like the other settings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MenuUI;
class PixelText;

class DesktopSettingsUI : public Component {
 public:
  static constexpr int kBaseWidth = 320;  // window pixels at scale 1
  static constexpr int kBaseHeight = 180;
  static constexpr std::array<int, 3> kWindowScales{3, 4, 6};
  static constexpr std::array<int, 5> kFrameRateCaps{0, 30, 60, 120, 144};  // 0: the display's

  // A written label, filled in when its page first shows (the font lives in the scene).
  struct Label {
    Ref<PixelText> text;
    std::string words;
  };

  Ref<MenuUI> mainSettingsMenu;
  Ref<MenuUI> desktopSettingsMenu;
  Ref<SpriteRenderer> fullscreenOnOff;
  Ref<SpriteRenderer> quickRestartOnOff;
  Ref<SpriteRenderer> reduceFlashingOnOff;
  Ref<SpriteRenderer> reduceShakeOnOff;
  std::array<const Sprite*, 2> spriteOnOff{};  // [0] off, [1] on
  Ref<PixelText> windowScaleText;
  Ref<PixelText> frameRateCapText;
  std::vector<Label> labels;

  void onEnable() override;
  void onFrame() override;

  void OnDesktopSettingsButton();
  void OnFullscreenButton();
  void OnWindowScaleButton();
  void OnQuickRestartButton();
  void OnReduceFlashingButton();
  void OnReduceShakeButton();
  void OnFrameRateCapButton();

  // Shows every setting as the store and the window have it.
  void Refresh();

  // The scale a window of that size is at (0 when none of kWindowScales fits exactly).
  static int ScaleOf(int width, int height);
  static bool OffersScale(int scale);

 private:
  void Flip(const char* key, bool defaultOn);
  void ShowSwitch(SpriteRenderer* picture, bool on);
  void ShowText(PixelText* text, const std::string& words);
  bool shownFullscreen_ = false;
};

}  // namespace qm
