#include "screens/slime.h"

#include <cmath>

#include "platform/core/object_pool.h"
#include "player/trail_pixel.h"
#include "run/game_manager.h"
#include "screens/custom_colors.h"

namespace qm::slime {

void ApplyBodyColor(ParticleSystem& ps) {
  const PlayerProperties* colors = CustomColors();
  if (!colors) return;
  const Color body = colors->bodyColor;
  ps.SetColorOverLifetime(Gradient({{body, 0}, {body, 0}}, {{1, 0}, {1, 0.75f}, {0, 1}}));
}

void LeaveTrailPixels(const ParticleSystem& ps, const Object& other,
                      std::vector<ParticleCollisionEvent>& events, ObjectPool* trailParticles) {
  ps.GetCollisionEvents(&other, events);
  // Trail pixels age only while the run is running; one taken at any other time would stay,
  // and a glimmet still spinning behind the game-over screen would grow the pool for ever.
  const GameManager* game = GameManager::instance.get();
  if (!trailParticles || !game || game->gameState() != GameState::Running) return;
  for (const ParticleCollisionEvent& e : events) {
    const Vec3 hit = e.intersection;
    const Vec3 snapped{SnapToPixel(hit.x), SnapToPixel(hit.y), hit.z};
    if (TrailPixel* pixel = trailParticles->GetObject().GetComponent<TrailPixel>()) {
      pixel->StartTrail(snapped);
    }
  }
}

}  // namespace qm::slime
