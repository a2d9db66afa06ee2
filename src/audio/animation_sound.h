// Starts a named sound when an animation on its object calls "PlayAnimationSound": how scene
// data starts a sound with an animation state (the glimmet's roll starts the looping "Roll").
// The sound plays through the audio manager's Play, so an event on every pass of a looping
// clip leaves a sound that is already playing alone.
#pragma once

#include <string>

#include "platform/core/core.h"

namespace qm {

class AnimationSound : public Component {
 public:
  AnimationSound();

  std::string soundName;  // scene-configured

  void PlayAnimationSound();
};

}  // namespace qm
