// One pixel of the glimmet's slime trail: shows its start colour for a second, shifts towards
// its target colour during the next, and after its lifetime goes back to its pool. With custom
// colours the trail is the body colour, darkening to the body colour to the fourth power.
#pragma once

#include "platform/core/core.h"

namespace qm {

class SpriteRenderer;

class TrailPixel : public Component {
 public:
  float timeLeft = 0;     // seconds before the pixel goes back to the pool
  float fadeOutTime = 0;  // seconds of life; template-configured
  Color startColor;       // template-configured
  Color targetColor;      // template-configured
  SpriteRenderer* render = nullptr;

  void StartTrail(Vec3 pos);

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
