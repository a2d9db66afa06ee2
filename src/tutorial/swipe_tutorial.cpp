/*
 * Runs the swipe step from the player's first touch of the trigger until the game is Running
 * again. Touching it pauses the run, shows the hint and sets the level speed; onFrame then plays
 * the hint and watches the game state. The hint loops through Start, Move and End: clip events end
 * Start and End, and reaching the end position ends Move.
 */
#include "tutorial/swipe_tutorial.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/level_ui.h"

namespace qm {

void SwipeTutorial::onStart() {
  if (auto* sr = object().GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
  swipeState = SwipeAnimationState::Start;
  if (inputAnimation) {
    inputAnimation->object().SetActive(false);
    if (startPosSwipe)
      inputAnimation->transform().SetPosition(startPosSwipe->transform().position());
  }
  if (LevelUI* ui = LevelUI::instance.get()) ui->TogglePowerbarHighlight(false);
}

void SwipeTutorial::onTriggerEnter(Collider2D& other) {
  // triggered is never cleared here, so the step runs once.
  if (triggered || !other.CompareTag("Player")) return;
  if (GameManager* game = GameManager::instance.get()) game->SwipePauseTutorial();
  if (inputAnimation) inputAnimation->object().SetActive(true);
  triggered = true;
  if (LevelUI* ui = LevelUI::instance.get()) ui->TogglePowerbarHighlight(true);
  if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(gameSpeed);
}

void SwipeTutorial::onFrame() {
  // The game is normally Running before the trigger too; without this check the step would switch
  // itself off early.
  if (!triggered) return;
  SwipeAnimationPlayer();
  const GameManager* game = GameManager::instance.get();
  if (game && game->gameState() == GameState::Running) {
    if (LevelUI* ui = LevelUI::instance.get()) ui->TogglePowerbarHighlight(false);
    // Switching the object off ends the step, so the highlight and the level speed are put back in
    // this same call.
    object().SetActive(false);
    if (LevelManager* level = LevelManager::instance.get()) level->SetDefaultLevelSpeed();
  }
}

void SwipeTutorial::SwipeAnimationPlayer() {
  if (!inputAnimation) return;
  switch (swipeState) {
    case SwipeAnimationState::Move: {
      if (!endPosSwipe) return;
      const Vec3 end = endPosSwipe->transform().position();
      Transform& hint = inputAnimation->transform();
      // Scaling by the frame time keeps the slide's speed independent of the frame rate.
      hint.SetPosition(mathf::MoveTowards(hint.position(), end, swipeSpeed * engine().deltaTime()));
      if (Vec3::Distance(hint.position(), end) < kArrived) {
        swipeState = SwipeAnimationState::End;
        inputAnimation->SetBool("End", true);
      }
      break;
    }
    case SwipeAnimationState::End:
      inputAnimation->SetBool("End", true);
      break;
    case SwipeAnimationState::Start:
      break;  // the opening clip plays; its end switches to Move
  }
}

void SwipeTutorial::SwipeStartAnimFinished() { swipeState = SwipeAnimationState::Move; }

void SwipeTutorial::SwipeEndAnimFinished() {
  if (!inputAnimation) return;
  // Back at the start position with End cleared, the hint can play its opening clip again.
  if (startPosSwipe) inputAnimation->transform().SetPosition(startPosSwipe->transform().position());
  swipeState = SwipeAnimationState::Start;
  inputAnimation->SetBool("End", false);
}

}  // namespace qm
