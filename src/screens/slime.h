// What the two slime components share: the body-colour gradient and the trail pixels left
// where slime particles hit something.
#pragma once

#include <vector>

#include "platform/render/render.h"

namespace qm {

class ObjectPool;

namespace slime {

// With custom colours: the body colour, opaque for three quarters of a particle's life, then
// fading out. Without them the system keeps its own colours.
void ApplyBodyColor(ParticleSystem& ps);

// One trail pixel from the pool per collision of the system's particles with `other`, at the
// hit point snapped down to the pixel grid, while the run is running. `events` is reused.
void LeaveTrailPixels(const ParticleSystem& ps, const Object& other,
                      std::vector<ParticleCollisionEvent>& events, ObjectPool* trailParticles);

// Room for the collision events of one frame, made once so hits never allocate.
inline constexpr size_t kCollisionEventCapacity = 256;

}  // namespace slime
}  // namespace qm
