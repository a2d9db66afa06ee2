// Beside a volume slider: on creation it sets the slider to the group's stored volume, and
// every value the slider reports goes to the mixer group and the store (decibels; -50 or
// less is silence, -80).
#pragma once

#include "audio/mixer_group.h"
#include "platform/core/core.h"

namespace qm {

class AudioSliderHelper : public Component {
 public:
  static constexpr float kSilentFrom = -50;  // dB: at or below this the group is silent
  static constexpr float kSilence = -80;     // dB

  MixerGroup mixerGroup = MixerGroup::Master;
  float m_dBValue = 0;

  // The slider's listener.
  void SetdBValue(float value);

  void onCreate() override;

 private:
  void Apply(float value);
};

}  // namespace qm
