// One row of the audio manager's sound table.
#pragma once

#include <string>

#include "audio/mixer_group.h"
#include "platform/audio/audio.h"

namespace qm {

struct Sound {
  Sound();
  Sound(Sound&&) noexcept;
  Sound& operator=(Sound&&) noexcept;
  ~Sound();

  std::string name;  // compared exactly, case and all
  audio::Clip clip;  // empty: the row gets no player
  MixerGroup newMixerGroup = MixerGroup::SFX;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // 1 = as recorded
  bool loop = false;
  audio::Source source;  // made for the row at load; not configured
};

}  // namespace qm
