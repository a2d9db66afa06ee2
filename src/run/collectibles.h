// A water drop: pays its points when the glimmet touches it, flies to the power bar, and comes
// back to its place two seconds later.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Player;
class ParticleSystem;
class Collider2D;

class Collectibles : public Component {
 public:
  int points = 0;             // scene-configured
  int power = 0;              // scene-configured
  float DestroyDistance = 0;  // world units; scene-configured
  bool Collected = false;
  Object* TargetPos = nullptr;
  Vec3 StartPos;  // local position in its stage
  Ref<Player> player;
  ParticleSystem* particleStream = nullptr;  // optional

  // Flight speed towards the power bar.
  static constexpr float kFlySpeed = 1.5f;  // world units per second

  void MoveToStartPos();

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace qm
