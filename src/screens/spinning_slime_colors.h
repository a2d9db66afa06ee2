// The slime thrown off while the glimmet spins: emission switched by the glimmet every physics
// step; where a drop hits something, a trail pixel stays.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "screens/particle_emission.h"

namespace qm {

class ObjectPool;

class SpinningSlimeColors : public Component {
 public:
  ParticleSystem* ps = nullptr;
  ParticleEmission emission;
  std::vector<ParticleCollisionEvent> collisionEvents;
  ObjectPool* trailParticles = nullptr;  // scene-configured

  void ToggleSlime(bool active);

  void onStart() override;

 private:
  void OnParticleCollision(Object& other);
};

}  // namespace qm
