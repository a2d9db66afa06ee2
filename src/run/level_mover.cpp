#include "run/level_mover.h"

#include "platform/physics/physics.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "scenes/transition_manager.h"

namespace qm {

float LevelMover::Round(float value, int digits) { return mathf::RoundToDigits(value, digits); }

void LevelMover::onCreate() {
  rig = object().GetComponent<Rigidbody2D>();
  curMoveSpeed = gameSpeed;
}

void LevelMover::onStart() {
  if (LevelManager* level = LevelManager::instance.get()) {
    levelSpeedSubscription_ =
        level->OnLevelSpeedChange.Subscribe([this](float speed) { SetMoveSpeed(speed); });
  }
  player = engine().FindObjectOfType<Player>();
}

void LevelMover::onPhysicsStep() {
  if (!rig) return;
  // The pixel snap of the last frame was for the picture: the body goes on from where it is, or
  // snapping each frame would add up to a speed of its own.
  if (snappedForFrame_) {
    Vec3 p = transform().position();
    p.x = unsnappedX_;
    transform().SetPosition(p);
    snappedForFrame_ = false;
  }
  const GameManager* game = GameManager::instance.get();
  const GameState state = game ? game->gameState() : GameState::Paused;
  float s = curMoveSpeed;
  if (const TransitionManager* t = TransitionManager::instance.get(); t && t->TransitionRunning()) {
    s = 0;
  } else if (state == GameState::Countdown) {
    s = 0;
  } else if (state == GameState::SwipeTutorialPause) {
    const Player* p = player.get();
    if (p && p->transform().position().x > transform().position().x) s = gameSpeed;
  } else if (state == GameState::Finished) {
    s = menuSpeed;
  }
  rig->SetVelocity({s, 0});
}

void LevelMover::onLateFrame() {
  const GameManager* game = GameManager::instance.get();
  if (!game || game->gameState() != GameState::Finished) return;
  Vec3 p = transform().position();
  if (!snappedForFrame_) unsnappedX_ = p.x;  // where the steps of this frame left it
  p.x = Round(unsnappedX_, 2);
  transform().SetPosition(p);
  snappedForFrame_ = rig != nullptr;
}

}  // namespace qm
