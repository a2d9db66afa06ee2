#include "player/hyper_speed_ui.h"

#include <cmath>

#include "platform/render/render.h"
#include "run/game_manager.h"
#include "ui/pin_to_safe_area.h"
#include "ui/pixel_camera.h"

namespace qm {

namespace {
constexpr float kInviewInset = 0.07f;    // world units inside the view's edge when shown
constexpr float kOutviewOffset = 0.16f;  // world units beyond it when hidden
constexpr float kPressedAlpha = 0.25f;
}  // namespace

void HyperSpeedUI::onCreate() { sr = object().GetComponent<SpriteRenderer>(); }

void HyperSpeedUI::onStart() {
  positionInview = positionOutview = transform().localPosition();
  StartRoutine(LateStart());
}

Routine HyperSpeedUI::LateStart() {
  co_await EndOfFrame{};
  if (!cam) co_return;
  // With the view centred on x 0: the distance to its side edge, less one screen pixel.
  const float x = std::fabs(cam->CorrectScreenToWorldPoint({1, 1}).x);
  // Laid out in the safe area: shown inside its edge where a notch cuts into the view, hidden
  // beyond the view's.
  positionInview.x = SafeRightEdge(object(), x) - kInviewInset;
  positionOutview.x = ViewRightEdge(object(), x) + kOutviewOffset;
  transform().SetLocalPosition(positionOutview);
}

void HyperSpeedUI::onFrame() {
  switch (buttonState) {
    case ButtonState::Hidden:
      break;
    case ButtonState::Visable:
      AnimateText();
      break;
    case ButtonState::MovingInview:
      MovingInview();
      break;
    case ButtonState::MovingOutview:
      MovingOutview();
      break;
  }
}

void HyperSpeedUI::AnimateText() {
  if (!text) return;
  const float pulse = mathf::PingPong(blinkSpeed * engine().time(), 1);
  text->SetColor({1, 1, 1, mathf::SmoothStep(1, 0.5f, pulse)});
}

void HyperSpeedUI::Slide() {
  moveTime += engine().deltaTime() * moveSpeed;
  transform().SetLocalPosition(mathf::Slerp(positionOutview, positionInview, moveTime));
}

void HyperSpeedUI::MovingInview() {
  Slide();
  if (moveTime > 1) {
    buttonState = ButtonState::Visable;
    moveTime = 1;
  }
}

void HyperSpeedUI::MovingOutview() {
  Slide();
  if (moveTime < 0) {
    buttonState = ButtonState::Hidden;
    moveTime = 0;
  }
}

void HyperSpeedUI::ShowButton() {
  if (buttonState == ButtonState::MovingInview || buttonState == ButtonState::Visable) return;
  if (sr) sr->SetColor(Color::White());
  if (text) text->SetColor(Color::White());
  buttonState = ButtonState::MovingInview;
  moveSpeed = -moveSpeed;
}

void HyperSpeedUI::HideButton() {
  if (buttonState == ButtonState::MovingOutview || buttonState == ButtonState::Hidden) return;
  buttonState = ButtonState::MovingOutview;
  moveSpeed = -moveSpeed;
}

void HyperSpeedUI::OnButtonPress() {
  const Color pressed{1, 1, 1, kPressedAlpha};
  if (sr) sr->SetColor(pressed);
  if (text) text->SetColor(pressed);
  HideButton();
  if (GameManager* game = GameManager::instance.get()) game->ActivateHyperSpeed();
}

void HyperSpeedUI::onPointerClick(const PointerEvent& /*e*/) { OnButtonPress(); }

}  // namespace qm
