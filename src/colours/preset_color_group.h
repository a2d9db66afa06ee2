// The presets of the colours page, and the options they pass on to each of them.
#pragma once

#include <vector>

#include "colours/custom_color_swap.h"
#include "platform/core/core.h"

namespace qm {

class PresetColor;
class SVOption;

class PresetColorGroup : public Component {
 public:
  std::vector<PresetColor*> presets;

  void RegisterPreset(PresetColor* preset);
  void UnregisterPreset(PresetColor* preset);
  void RegisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy);
  void UnregisterOption(SVOption* option, CustomColorSwap::Anatomy anatomy);
};

}  // namespace qm
