/*
 * Runs a drop through a cycle steered by Collected. The trigger sets it and pays the points,
 * onFrame then flies the drop and pays the power on arrival, and MoveToStartPos clears it when the
 * drop returns.
 */
#include "run/collectibles.h"

#include "audio/sounds.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "player/player.h"
#include "run/game_manager.h"

namespace qm {

void Collectibles::onCreate() {
  // Taken before any flight; in local space, it stays right if the stage moves.
  StartPos = transform().localPosition();
  BindMethod("MoveToStartPos", [this] { MoveToStartPos(); });
}

void Collectibles::onEnable() {
  // Adds to the current rotation on each enable, so a returning drop may be turned anew.
  const int quarterTurns = engine().random().Range(0, 4);
  transform().SetLocalRotation(transform().localRotation() *
                               Quat::Euler(0, 0, 90.0f * static_cast<float>(quarterTurns)));
}

void Collectibles::onStart() {
  MoveToStartPos();
  player = engine().FindObjectOfType<Player>();
}

void Collectibles::MoveToStartPos() {
  Collected = false;
  object().SetActive(true);
}

void Collectibles::onTriggerEnter(Collider2D& other) {
  if (Collected) return;
  if (!other.CompareTag("Player") && !other.CompareTag("CollectablesPickupLine")) return;
  if (!player) player = engine().FindObjectOfType<Player>();
  Player* p = player.get();
  // During hyperspeed the touch is ignored and the drop stays collectable.
  if (p && p->hyperspeedActive) return;
  if (particleStream) particleStream->Play();
  if (p) TargetPos = p->PowerBarPosition();
  Collected = true;
  if (GameManager* game = GameManager::instance.get()) {
    game->AddPoints(points);
    game->PointsGainedOnScreen(points, transform().position());
    game->DropCollected();
  }
  PlaySound("WaterdropCollect", engine().random().Range(0.8f, 1.2f));
}

void Collectibles::onFrame() {
  if (!Collected) return;
  if (!TargetPos) {
    // Nowhere to fly: pay on the spot and wait to come back like any other drop.
    TargetPos = &object();
  }
  const Vec3 target = TargetPos->transform().position();
  const Vec3 here = transform().position();
  // The second test is needed because a drop targeting itself is at distance 0, which is not below
  // a DestroyDistance of 0.
  if (Vec3::Distance(here, target) < DestroyDistance || TargetPos == &object()) {
    // The units arrive on the glimmet's own routine: this drop is switched off right away.
    if (Player* p = player.get()) p->AddPower(power);
    if (particleStream) particleStream->Stop();
    transform().SetLocalPosition(StartPos);
    // MoveToStartPos reactivates the object, so this call has to come due while the drop is
    // inactive.
    Invoke("MoveToStartPos", 2.0f);
    object().SetActive(false);
    return;
  }
  transform().SetPosition(mathf::MoveTowards(here, target, kFlySpeed * engine().deltaTime()));
}

}  // namespace qm
