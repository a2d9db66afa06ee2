// The hyper speed button: slides in from beyond the right edge of the view when the power
// stack is full, pulses its label while shown, slides out on a power loss or a press, and
// starts hyper speed when pressed.
#pragma once

#include "platform/core/core.h"

namespace qm {

class SpriteRenderer;
class PixelCamera;

class HyperSpeedUI : public Component {
 public:
  enum class ButtonState { MovingInview = 0, MovingOutview = 1, Hidden = 2, Visable = 3 };

  SpriteRenderer* sr = nullptr;    // the button's own
  SpriteRenderer* text = nullptr;  // the label; scene-configured
  PixelCamera* cam = nullptr;      // the main camera's; scene-configured
  ButtonState buttonState = ButtonState::Hidden;
  Vec3 positionInview;   // local position fully shown
  Vec3 positionOutview;  // local position fully hidden, beyond the right edge
  // Per second; its sign flips at every accepted show and hide, so it is configured negative.
  float moveSpeed = 0;
  float moveTime = 0;    // 0 = out of view, 1 = in view
  float blinkSpeed = 0;  // scene-configured

  void ShowButton();
  void HideButton();
  // Checks neither the state nor the power: a press while sliding out still starts it.
  void OnButtonPress();
  void onPointerClick(const PointerEvent& e) override;

  void AnimateText();
  void MovingInview();
  void MovingOutview();
  Routine LateStart();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  void Slide();
};

}  // namespace qm
