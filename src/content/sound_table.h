// The game's sounds as scene data: every name the game plays, its file under the assets
// folder, its mixer group, volume, pitch and whether it loops; and the mixer they play through.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "audio/audio_manager.h"
#include "audio/mixer_group.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace qm::content {

struct SoundTableRow {
  std::string_view name;
  std::string_view file;  // relative to the assets folder
  MixerGroup group = MixerGroup::SFX;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // 1 = as recorded
  bool loop = false;
};

[[nodiscard]] std::span<const SoundTableRow> SoundTable();

// "Master" above "SFX", "Music" and "Interface", each exposing its volume in decibels under
// the group's text ("MasterVolume", ...). Groups already there are kept.
void BuildGameMixer(audio::Mixer& mixer);

// Fills the start scene's AudioManager before its creation: the mixer, one routing row per
// group and every sound of the table with its clip from `assetDir`. An engine without an audio
// service gets a silent one. A clip that does not load is logged with its reason; the manager
// then warns about the row as it loads.
void ConfigureAudioManager(AudioManager& manager, Engine& engine,
                           const std::filesystem::path& assetDir);

}  // namespace qm::content
