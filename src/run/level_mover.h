// Moves the view (and the level manager's zone with it) to the right at the level speed, holds
// it during the countdown, and lets it drift behind the game-over screen.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Player;
class Rigidbody2D;

class LevelMover : public Component {
 public:
  float gameSpeed = 0;     // world units per second; scene-configured
  float menuSpeed = 0;     // world units per second; scene-configured
  float curMoveSpeed = 0;  // follows the level speed
  Rigidbody2D* rig = nullptr;
  Ref<Player> player;

  void SetMoveSpeed(float speedRatio) { curMoveSpeed = speedRatio; }
  static float Round(float value, int digits);

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onLateFrame() override;

 private:
  Subscription levelSpeedSubscription_;
  bool snappedForFrame_ = false;  // the object stands on the pixel grid until the next step
  float unsnappedX_ = 0;          // where it goes on from
};

}  // namespace qm
