// The in-game HUD of the "Game" and "Tutorial" scenes, and the template of the points popups
// that the game manager's pool makes.
#pragma once

#include "platform/core/core.h"

namespace qm {
class LevelUI;
}

namespace qm::content {

// A PixelText and a PointsGainedOnScreenText on one object. The text is not centred: centring
// moves the object, which ShowPoints has just placed at the drop.
Template PointsGainedTextTemplate();

// Adds the HUD under the main camera's object: five score digits pinned to a corner of the
// safe area, the power-bar highlight (under powerBar when given, hidden), the close button the
// tutorial shows and the tutorial's closing message window (both hidden), and a UIManager when
// the scene has none yet. Call it before the scene's other buttons are made.
LevelUI& BuildHud(Engine& engine, Object& cameraObject, Object* powerBar = nullptr);

}  // namespace qm::content
