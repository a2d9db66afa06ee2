/*
 * Turns a mixer group into its plain name for messages; a value outside the enumeration gives
 * "Unknown".
 */
#include "audio/mixer_group.h"

namespace qm {

std::string_view MixerGroupName(MixerGroup group) {
  switch (group) {
    case MixerGroup::Master:
      return "Master";
    case MixerGroup::SFX:
      return "SFX";
    case MixerGroup::Music:
      return "Music";
    case MixerGroup::Interface:
      return "Interface";
  }
  return "Unknown";
}

}  // namespace qm
