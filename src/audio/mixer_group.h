// The four groups of the game's mix.
#pragma once

#include <string_view>

namespace qm {

enum class MixerGroup { Master = 0, SFX = 1, Music = 2, Interface = 3 };

// The value's own name ("Music"), as the load warnings name it.
[[nodiscard]] std::string_view MixerGroupName(MixerGroup group);

}  // namespace qm
