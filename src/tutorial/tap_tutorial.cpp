/*
 * Holds the run at a trigger zone until the tap resumes it. The first entry by the player pauses
 * the run, shows the hint and applies the waiting speed; the state subscription made in onStart
 * then waits for Running, switches the step's object off and restores the default level speed.
 */
#include "tutorial/tap_tutorial.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm {

void TapTutorial::onCreate() {
  if (auto* sr = object().GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
  if (inputAnimation) inputAnimation->SetActive(false);
}

void TapTutorial::onStart() {
  if (GameManager* game = GameManager::instance.get()) {
    stateSubscription_ =
        game->OnGameStateChange.Subscribe([this](GameState s) { TutorialCompleted(s); });
  }
}

void TapTutorial::onTriggerEnter(Collider2D& other) {
  if (triggered || !other.CompareTag("Player")) return;
  if (GameManager* game = GameManager::instance.get()) game->TapPauseTutorial();
  if (inputAnimation) inputAnimation->SetActive(true);
  triggered = true;
  if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(gameSpeed);
}

void TapTutorial::TutorialCompleted(GameState gameState) {
  // A change to Running before the zone was entered must not switch the step off.
  if (gameState != GameState::Running || !triggered) return;
  object().SetActive(false);
  if (LevelManager* level = LevelManager::instance.get()) level->SetDefaultLevelSpeed();
}

}  // namespace qm
