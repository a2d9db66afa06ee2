/*
 * Counts from the latest enable, so a reused object gets its full lifetime.
 */
#include "screens/drip_particle.h"

namespace qm {

void DripParticle::onEnable() { startTime = engine().time(); }

void DripParticle::onFrame() {
  if (engine().time() - startTime >= lifetime) object().SetActive(false);
}

}  // namespace qm
