// The tutorial scene's manager. It finds the glimmet before its first frame and otherwise does
// nothing: the steps drive the tutorial themselves.
#pragma once

#include "platform/core/core.h"

namespace qm {

class LevelMover;
class Player;

class TutorialManager : public Component {
 public:
  LevelMover* levelMover = nullptr;  // scene-configured
  Ref<Player> player;

  void SetMoveSpeed(float speed);
  void SetNormalMoveSpeed();

  void onStart() override;
};

}  // namespace qm
