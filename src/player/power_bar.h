// The power bar: one image per power level, blinking while the stack is full.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace qm {

class SpriteRenderer;
struct Sprite;

class PowerBar : public Component {
 public:
  SpriteRenderer* sr = nullptr;
  std::vector<const Sprite*> PowerLevelImages;  // index = power level; scene-configured
  float blinkSpeed = 0;                         // scene-configured
  bool isFull = false;

  void SetPowerLevel(int power);
  // Off: the bar is opaque again, even in the middle of a blink.
  void SetAnimationState(bool state);
  Object& GetTransform() { return object(); }

  void onCreate() override;
  void onFrame() override;
};

}  // namespace qm
