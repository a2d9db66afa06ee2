/*
 * Keeps a list of presets, refusing null and repeats, and hands each option's registration or
 * removal on to the presets listed at that moment; one that joins later gets no earlier options
 * from here.
 */
#include "colours/preset_color_group.h"

#include <algorithm>

#include "colours/preset_color.h"

namespace qm {

void PresetColorGroup::RegisterPreset(PresetColor* preset) {
  if (preset && std::find(presets.begin(), presets.end(), preset) == presets.end()) {
    presets.push_back(preset);
  }
}

void PresetColorGroup::UnregisterPreset(PresetColor* preset) { std::erase(presets, preset); }

void PresetColorGroup::RegisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy) {
  for (PresetColor* preset : presets) preset->RegisterOption(option, anatomy);
}

void PresetColorGroup::UnregisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy) {
  for (PresetColor* preset : presets) preset->UnregisterOption(option, anatomy);
}

}  // namespace qm
