// A button inside a message box: a label sprite on a resizable background. Not a Button, so it
// stays usable while its window greys out the rest of the scene.
#pragma once

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace qm {

class MessageBoxButton : public Component {
 public:
  const Sprite* buttonText = nullptr;    // scene-configured: the label
  Ref<SpriteRenderer> buttonBackground;  // scene-configured, resizable
  Object* spriteMask = nullptr;          // scene-configured: sized to cover the background
  float xPosOffset = 0;                  // units within the window
  Vec2 buttonBackgroundSize;             // units wider than the label; zero = drawn size
  SpriteRenderer* sr = nullptr;          // own renderer, shows the label
  BoxCollider2D* col2D = nullptr;        // own collider, receives the presses
  Event<> UponButtonClick;

  void onCreate() override;
  void onPointerClick(const PointerEvent& e) override;

  // Sizes the button; returns its background's width in units.
  float GetButtonSize();
  void SetButtonSize();
  void SetButtonPos(Vec3 pos);

 private:
  void ChangeText();
  void TakeBackgroundSizeIfUnset();
};

}  // namespace qm
