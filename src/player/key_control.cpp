#include "player/key_control.h"

#include "platform/input/input.h"
#include "platform/render/render.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "run/game_manager.h"

namespace qm {

void KeyControl::onStart() { player = engine().FindObjectOfType<Player>(); }

void KeyControl::onFrame() {
  Input* input = engine().GetService<Input>();
  if (!input || engine().paused()) return;
  if (const Camera* camera = Camera::main(engine()); camera && player) {
    input->SetKeyFingerOrigin(camera->WorldToScreenPoint(player->transform().position()).xy());
  }
  const GameManager* game = GameManager::instance.get();
  if (!game || game->gameState() != GameState::Running || !hyperSpeedButton) return;
  // "When the button shows": sliding in or fully in view, as a press on it would be taken.
  using State = HyperSpeedUI::ButtonState;
  const State s = hyperSpeedButton->buttonState;
  if ((s == State::Visable || s == State::MovingInview) && input->GetButtonDown("HyperSpeed")) {
    hyperSpeedButton->OnButtonPress();
  }
}

}  // namespace qm
