// The colours page: loads both wheels from the settings store when shown, keeps the profile's
// colours in step with the wheels, switches custom colours on and off, and saves the wheels
// and colours on request (the page saves when it is left).
#pragma once

#include <array>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class ColorPaletteController;
class CustomColorSwap;

class MenuCustomGlimmetColors : public Component {
 public:
  Object* colorPickerCanvas = nullptr;  // the layer that holds the wheels
  Ref<ColorPaletteController> shellColorPicker;
  Ref<ColorPaletteController> bodyColorPicker;
  Ref<SpriteRenderer> SpriteOnOffButton;
  std::array<const Sprite*, 2> spriteOnOff{};  // [0] custom colours on, [1] off
  Ref<CustomColorSwap> mainGlimmet;
  Ref<Camera> cam;

  MenuCustomGlimmetColors();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  void OpenColorPickerCanvas();
  void CloseColorPickerCanvas();
  void SaveCustomGlimmetColors();
  void OnCustomColorOnOffButton();
  void StoreShellColors(Color color);
  void StoreBodyColors(Color color);

 private:
  void LoadWheel(ColorPaletteController& wheel, const char* hueKey, const char* valKey,
                 const char* satKey);
  void ShowOnOffState();

  Subscription shellListener_;
  Subscription bodyListener_;
};

}  // namespace qm
