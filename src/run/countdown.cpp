/*
 * Polls the game state each frame and starts the show on the first frame found in Countdown; until
 * then a zero scale hides it.
 */
#include "run/countdown.h"

#include "audio/sounds.h"
#include "platform/render/render.h"
#include "run/game_manager.h"

namespace qm {

void Countdown::onCreate() { transform().SetLocalScale({0, 0, 0}); }

void Countdown::onStart() { transform().SetLocalScale({0, 0, 0}); }

void Countdown::StartCountDown() {
  if (countdownAni) countdownAni->SetTrigger("StartCountdown");
  PlaySound("Countdown");
}

void Countdown::onFrame() {
  const GameManager* game = GameManager::instance.get();
  if (!countdownFinished && game && game->gameState() == GameState::Countdown) {
    StartCountDown();
    // Set at the start, not the end, so later frames don't retrigger.
    countdownFinished = true;
  }
}

}  // namespace qm
