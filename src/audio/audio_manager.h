// All sound of the game goes through the one AudioManager: named sounds, each with its own
// player routed to a mixer group, played, overlapped and stopped by name; and the volume of
// each mixer group, kept in the settings store. Created with the first scene and kept for the
// life of the application.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "audio/mixer_group.h"
#include "audio/sound.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace qm {

class SettingsStore;

class AudioManager : public Component {
 public:
  // One row of the routing table.
  struct MixerGroups {
    MixerGroup group = MixerGroup::Master;
    std::optional<audio::GroupId> audioMixerGroup;  // the platform mixer's group
  };

  static inline Instance<AudioManager> instance;

  // Scene-configured.
  std::vector<MixerGroups> mixerGroups;
  std::vector<Sound> sounds;
  audio::Mixer* mixer = nullptr;

  void onCreate() override;
  void onStart() override;

  void Play(std::string_view name);                      // only when not playing already
  void Play(std::string_view name, float pitch);         // the pitch too, only when not playing
  void PlayOneSHot(std::string_view name);               // overlapping, at the current pitch
  void PlayOneSHot(std::string_view name, float pitch);  // the pitch reaches what still plays
  void PlayOneSHot(std::string_view name, float pitch, float volume);
  void Stop(std::string_view name);  // one-shots included
  // Sets the exposed parameter `mixerGroup` (decibels) and stores it under the same key, only
  // when it differs from the mixer's current value.
  void UpdateMixerGroupVolume(std::string_view mixerGroup, float dBvalue);

 private:
  Sound* Find(std::string_view name);
  void LoadSounds();

  SettingsStore* store = nullptr;
};

}  // namespace qm
