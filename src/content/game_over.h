// The game-over screens of a run scene, and the two widgets the flow's screens share (a menu
// button and the no-connection notice). The "Game" scene builder calls BuildGameOverScreens
// once, after making its main camera; both screens hang under the camera, inactive.
#pragma once

#include <functional>

#include "platform/core/math.h"

namespace qm {
class Engine;
class Object;
class GameOver;
class GameOverMobile;
class MessageBox;
}  // namespace qm

namespace qm::content {

struct GameOverObjects {
  GameOverMobile* touch = nullptr;  // the screen a run's end shows
  GameOver* keyboard = nullptr;     // shown instead after keyboard or gamepad play
  MessageBox* noConnection = nullptr;
};

GameOverObjects BuildGameOverScreens(Engine& engine, Object& mainCamera);

// A button as the menus hold it: the label picture, with the button (a sliced background
// sized to the label, its collider and the Button) as its child. Returns the label object,
// which is what a menu shows and hides.
Object& BuildMenuButton(Engine& engine, Object& parent, const char* name, const char* labelSprite,
                        Vec3 localPosition, std::function<void()> onClick);

// The notice shown when the back-end cannot be reached: the message, an "OK" button and a
// close button, both of which close it. Built inactive.
MessageBox& BuildNoConnectionBox(Engine& engine, Object& parent);

}  // namespace qm::content
