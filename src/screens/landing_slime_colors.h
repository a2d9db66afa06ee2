// The slime splashed when the glimmet lands hard enough during a run; where a drop hits
// something, a trail pixel stays.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class ObjectPool;
class Rigidbody2D;

class LandingSlimeColors : public Component {
 public:
  ParticleSystem* ps = nullptr;
  std::vector<ParticleCollisionEvent> collisionEvents;
  ObjectPool* trailParticles = nullptr;  // scene-configured
  // World units per second; a landing at or below it throws slime (negative is downwards).
  float landingVelocityMinTrigger = 0;  // scene-configured
  Rigidbody2D* rig = nullptr;           // the glimmet's, on the parent

  // Called by the scene when the glimmet lands; the argument is not looked at.
  void ToggleSlime(bool active);

  void onStart() override;

 private:
  void OnParticleCollision(Object& other);
};

}  // namespace qm
