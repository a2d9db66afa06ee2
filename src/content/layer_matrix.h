// Which physics layers meet, the same in every scene: the game's layers meet only in the pairs
// listed here, and the UI layer meets nothing, so buttons riding on a moving body never push it.
#pragma once

#include <utility>

#include "content/layers.h"

namespace qm {
class PhysicsWorld;
}

namespace qm::content {

// The game's own layers; any pair of them not listed in kMeetingLayers stays apart.
inline constexpr int kGameLayers[] = {kUiLayer,          kGroundLayer,       kPlayerLayer,
                                      kCollectibleLayer, kStageTriggerLayer, kZoneLayer,
                                      kTutorialLayer,    kParticleLayer};

inline constexpr std::pair<int, int> kMeetingLayers[] = {
    {kGroundLayer, kPlayerLayer},   {kZoneLayer, kStageTriggerLayer},
    {kZoneLayer, kPlayerLayer},     {kCollectibleLayer, kPlayerLayer},
    {kTutorialLayer, kPlayerLayer}, {kParticleLayer, kGroundLayer}};

// Sets the matrix above on the scene's world; the UI layer is also kept from every other layer.
void ApplyLayerMatrix(PhysicsWorld& world);

}  // namespace qm::content
