// The text of each mixer group: the name of its exposed volume parameter in the mixer and the
// settings-store key its volume is kept under.
#pragma once

#include <string_view>

#include "audio/mixer_group.h"

namespace qm {

class MixerGroupExtensions {
 public:
  // "MasterVolume", "SFXVolume", "MusicVolume", "InterfaceVolume"; empty for a value outside
  // the enumeration.
  [[nodiscard]] static std::string_view GetString(MixerGroup value);
};

}  // namespace qm
