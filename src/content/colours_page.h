// The colours page: the large glimmet following the two wheels, each wheel with its marker and
// its saturation/value options, the presets, the custom colours switch and a close button.
// A MenuUI built inactive under the main camera; leaving it saves the colours.
#pragma once

namespace qm {
class CloseButton;
class ColorPaletteController;
class Engine;
class Object;
class MenuCustomGlimmetColors;
class MenuUI;
class SpriteToggle;
}  // namespace qm

namespace qm::content {

struct ColoursPage {
  MenuUI* menu = nullptr;
  MenuCustomGlimmetColors* colors = nullptr;
  ColorPaletteController* shellWheel = nullptr;
  ColorPaletteController* bodyWheel = nullptr;
  SpriteToggle* onOff = nullptr;
  CloseButton* closeButton = nullptr;
};

// `closeButton`: a close button the page shares with other pages; null makes its own. The
// page hides it as it closes (the page opened next shows it again if it has it).
ColoursPage BuildColoursPage(Engine& engine, Object& mainCamera,
                             CloseButton* closeButton = nullptr);

}  // namespace qm::content
