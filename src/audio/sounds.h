// The game's way to the audio manager: every sound by name, silent when the scene has none
// (a scene started without the survivors, or a test).
#pragma once

#include <string_view>

namespace qm {

void PlaySound(std::string_view name);
void PlaySound(std::string_view name, float pitch);
void PlayOneShotSound(std::string_view name);
void PlayOneShotSound(std::string_view name, float pitch);
void StopSound(std::string_view name);

}  // namespace qm
