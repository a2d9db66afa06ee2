/*
 * Binds the animation event's name to a call that starts soundName.
 */
#include "audio/animation_sound.h"

#include "audio/sounds.h"

namespace qm {

AnimationSound::AnimationSound() {
  BindMethod("PlayAnimationSound", [this] { PlayAnimationSound(); });
}

void AnimationSound::PlayAnimationSound() { PlaySound(soundName); }

}  // namespace qm
