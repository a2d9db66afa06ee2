/*
 * Turns touches into player actions: a new finger requests a jump, a drag of the first finger past
 * a threshold starts a teleport, further frames update its target, and lifting a finger completes
 * it. onStart() sets the threshold and finds the player and camera that onFrame() works with.
 * startPos and fingerDown carry a gesture from one frame to the next.
 */
#include "player/mobile_control.h"

#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "player/player.h"
#include "profile/player_properties.h"
#include "run/game_manager.h"
#include "run/view_point.h"
#include "scenes/level_loader.h"

namespace qm {
namespace {

// The swipe threshold is this share of the screen width per unit of sensitivity.
constexpr float kSwipeWidthShare = 0.1f;

bool TouchesAct(GameState s) {
  return s == GameState::Running || s == GameState::TapAndPickupTutorialPause ||
         s == GameState::SwipeTutorialPause;
}

}  // namespace

void MobileControl::UpdateSwipeSensitivity(float value) {
  const Input* input = engine().GetService<Input>();
  const float width = input ? static_cast<float>(input->screenWidth()) : 0.0f;
  // A value of 0.25 on a screen 1000 pixels wide gives 25 pixels. Without an input service the
  // threshold is 0.
  pixelDistToDetect = value * kSwipeWidthShare * width;
}

Vec2 MobileControl::CorrectScreenToWorldPoint(Vec2 position) const {
  if (!cam) return position;
  return qm::CorrectScreenToWorldPoint(*cam, position);
}

void MobileControl::onCreate() {
  if (Device* device = engine().GetService<Device>()) device->SetAutoRotation();
}

void MobileControl::onStart() {
  const PlayerProperties* profile = PlayerProperties::instance.get();
  UpdateSwipeSensitivity(profile ? profile->teleportSwipeSensitivity() : 0.25f);
  player = engine().FindObjectOfType<Player>();
  cam = Camera::main(engine());
}

void MobileControl::onFrame() {
  swipeDetected_ = false;
  Player* p = player.get();
  if (p && p->hyperspeedActive) {
    // Drops the gesture, so a finger held through hyper speed cannot go on with it afterwards; the
    // next one needs a fresh touch.
    fingerDown = false;
    return;
  }
  const Input* input = engine().GetService<Input>();
  if (!input || input->touchCount() == 0) return;
  GameManager* game = GameManager::instance.get();
  if (!game || !TouchesAct(game->gameState())) return;

  for (const Touch& touch : input->touches()) {
    if (touch.phase == TouchPhase::Began) {
      if (p) p->attacking = true;
      // In the swipe tutorial a tap neither continues nor jumps; the drag further down does the
      // continuing.
      if (game->gameState() != GameState::SwipeTutorialPause) {
        game->ContinueTutorial();
        if (p) p->jumpDesired = true;
      }
    }
    if (touch.phase == TouchPhase::Ended) {
      // Cleared before the drag code runs, so a first finger that has just lifted leaves at the
      // Began test below.
      fingerDown = false;
      if (p && p->m_TeleportActive) p->TeleportToPosition();
    }
  }

  const Touch& first = input->GetTouch(0);
  if (!fingerDown) {
    if (first.phase != TouchPhase::Began) return;
    startPos = first.position;
    fingerDown = true;
  }
  const float d = Vec2::Distance(first.position, startPos);
  const bool teleportActive = p && p->m_TeleportActive;
  const Vec2 world = CorrectScreenToWorldPoint(first.position);
  if (d >= pixelDistToDetect && !teleportActive) {
    // fingerDown stays set here, so the same drag can still count on a later frame once the state
    // has changed.
    if (game->gameState() == GameState::TapAndPickupTutorialPause) return;
    game->ContinueTutorial();
    swipeDetected_ = true;
    if (p) p->TeleportStart(p->transform().position(), Vec3(world, 0));
  } else if (teleportActive) {
    p->TeleportActive(Vec3(world, 0));
  }
}

void MobileControl::OnRestartButton() {
  if (GameManager* game = GameManager::instance.get()) game->Restart();
}

void MobileControl::OnMainMenuButton() {
  if (LevelLoader* loader = LevelLoader::instance.get()) {
    loader->LoadLevel("MainMenu");
  } else {
    engine().LoadScene("MainMenu");
  }
}

void MobileControl::OnExitButton() { engine().Quit(); }

}  // namespace qm
