// The close button in a message box's top-right corner.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MessageBoxCloseButton : public Component {
 public:
  struct ButtonPadding {
    float horizontal = 0;  // units
    float vertical = 0;    // units
  };

  ButtonPadding padding;  // offset from the window's top-right corner
  const Sprite* buttonSprite = nullptr;
  const Sprite* pressedSprite = nullptr;
  Event<> onClick;
  SpriteRenderer* sr = nullptr;          // own renderer
  Ref<SpriteRenderer> buttonBackground;  // scene-configured
  Object* spriteMask = nullptr;          // scene-configured: sized to the background
  Vec2 buttonBackgroundSize;             // pixels of the background's sprite

  void onCreate() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

  void ShowCloseButton(Vec2 windowSize);
  void HideCloseButton();

 private:
  void FindParts();
  bool partsFound_ = false;
};

}  // namespace qm
