// A particle system's emission switch, kept as a handle beside the system it belongs to.
#pragma once

#include "platform/render/render.h"

namespace qm {

struct ParticleEmission {
  ParticleSystem* system = nullptr;

  bool enabled() const { return system && system->emissionEnabled(); }
  void SetEnabled(bool on) const {
    if (system) system->SetEmissionEnabled(on);
  }
};

}  // namespace qm
