/*
 * Gives each mixer group its volume text; changing one would leave volumes stored under the old
 * key unread.
 */
#include "audio/mixer_group_extensions.h"

namespace qm {

std::string_view MixerGroupExtensions::GetString(MixerGroup value) {
  switch (value) {
    case MixerGroup::Master:
      return "MasterVolume";
    case MixerGroup::SFX:
      return "SFXVolume";
    case MixerGroup::Music:
      return "MusicVolume";
    case MixerGroup::Interface:
      return "InterfaceVolume";
  }
  return {};
}

}  // namespace qm
