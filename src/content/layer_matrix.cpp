/*
 * Separates all pairs of game layers, then joins the listed ones again.
 */
#include "content/layer_matrix.h"

#include "platform/physics/physics.h"

namespace qm::content {

void ApplyLayerMatrix(PhysicsWorld& world) {
  for (int a : kGameLayers) {
    for (int b : kGameLayers) world.SetLayerCollision(a, b, false);
  }
  for (int other = 0; other < kLayerCount; ++other) world.SetLayerCollision(kUiLayer, other, false);
  // Must run last, because the loops above also switch these pairs off.
  for (auto [a, b] : kMeetingLayers) world.SetLayerCollision(a, b, true);
}

}  // namespace qm::content
