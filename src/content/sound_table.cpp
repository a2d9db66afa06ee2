/*
 * Holds the game's sounds as a constant table and turns it into a playable setup: a mixer with its
 * groups, then an AudioManager with routing rows and loaded clips. ConfigureAudioManager finds or
 * adds the audio service, has BuildGameMixer put the groups on that device's mixer, and then fills
 * the manager's lists. The groups must exist before the routing rows are made, because each row
 * looks its group up by name.
 */
#include "content/sound_table.h"

#include <string>

#include "audio/mixer_group_extensions.h"

namespace qm::content {
namespace {

// Volumes: the theme is a bed under the run; every effect stands at least 6 dB above it (the
// level of its sounding part through the mixer), and none of them, alone or over the theme,
// reaches full scale.
constexpr SoundTableRow kSounds[] = {
    {"Theme", "sounds/theme.wav", MixerGroup::Music, 0.2f, 1.0f, true},
    {"MenuClick", "sounds/menu_click.wav", MixerGroup::Interface, 0.47f, 1.0f, false},
    {"MenuMove", "sounds/menu_move.wav", MixerGroup::Interface, 0.5f, 1.0f, false},
    {"Error", "sounds/error.wav", MixerGroup::Interface, 0.47f, 1.0f, false},
    {"WaterdropCollect", "sounds/waterdrop_collect.wav", MixerGroup::SFX, 0.4f, 1.0f, false},
    {"Countdown", "sounds/countdown.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"100Points", "sounds/points_100.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"500Points", "sounds/points_500.wav", MixerGroup::SFX, 0.5f, 1.0f, false},
    {"1000Points", "sounds/points_1000.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"10000Points", "sounds/points_10000.wav", MixerGroup::SFX, 0.53f, 1.0f, false},
    {"Win", "sounds/win.wav", MixerGroup::SFX, 0.53f, 1.0f, false},
    {"GameOver", "sounds/game_over.wav", MixerGroup::SFX, 0.53f, 1.0f, false},
    {"Roll", "sounds/roll.wav", MixerGroup::SFX, 0.42f, 1.0f, true},
    {"Jump", "sounds/jump.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"Landing1", "sounds/landing1.wav", MixerGroup::SFX, 0.4f, 1.0f, false},
    {"Landing2", "sounds/landing2.wav", MixerGroup::SFX, 0.4f, 1.0f, false},
    {"TeleportActivation", "sounds/teleport_activation.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"TeleportationActive", "sounds/teleportation_active.wav", MixerGroup::SFX, 0.43f, 1.0f, true},
    {"TeleportationEnd", "sounds/teleportation_end.wav", MixerGroup::SFX, 0.47f, 1.0f, false},
    {"Hyperspeed", "sounds/hyperspeed.wav", MixerGroup::SFX, 0.6f, 1.0f, false},
    // one-shots of power spent scale this up to 1 + 0.2 x the maximum power level
    {"PowerBarUp", "sounds/power_bar_up.wav", MixerGroup::SFX, 0.37f, 1.0f, false},
};

// Master comes first because BuildGameMixer adds groups in this order and names "Master" as the
// parent of the others.
constexpr MixerGroup kGroups[] = {MixerGroup::Master, MixerGroup::SFX, MixerGroup::Music,
                                  MixerGroup::Interface};

}  // namespace

// The span points at static data, so it stays valid for the whole process and nobody has to own
// the rows.
std::span<const SoundTableRow> SoundTable() { return kSounds; }

void BuildGameMixer(audio::Mixer& mixer) {
  for (MixerGroup group : kGroups) {
    // Skipping a group found by name makes a second call on the same mixer harmless: nothing is
    // added twice.
    if (mixer.FindGroup(MixerGroupName(group))) continue;
    (void)mixer.AddGroup(
        {.name = std::string(MixerGroupName(group)),
         .parent = group == MixerGroup::Master ? std::string() : std::string("Master"),
         .volumeParameter = std::string(MixerGroupExtensions::GetString(group))});
  }
}

void ConfigureAudioManager(AudioManager& manager, Engine& engine,
                           const std::filesystem::path& assetDir) {
  auto* service = engine.GetService<audio::AudioService>();
  if (service == nullptr) {
    // A silent device still has a mixer and a clip loader, so the steps below need no separate
    // path.
    service = &engine.AddService<audio::AudioService>(
        engine, audio::AudioDeviceDef{.output = audio::AudioOutput::Silent});
  }
  audio::AudioDevice& device = service->Device();
  BuildGameMixer(device.Mix());
  // The manager holds bare pointers to this mixer and its groups, so the audio service has to
  // outlive their use.
  manager.mixer = &device.Mix();
  manager.mixerGroups.clear();
  for (MixerGroup group : kGroups)
    manager.mixerGroups.push_back({group, device.Mix().FindGroup(MixerGroupName(group))});
  // Both lists are emptied before filling, so configuring the same manager again replaces its rows
  // instead of doubling them.
  manager.sounds.clear();
  manager.sounds.reserve(std::size(kSounds));
  for (const SoundTableRow& row : kSounds) {
    // The row is added before its clip is loaded, so a sound whose file fails keeps its name and
    // settings and just has no clip assigned.
    Sound& sound = manager.sounds.emplace_back();
    sound.name = std::string(row.name);
    sound.newMixerGroup = row.group;
    sound.volume = row.volume;
    sound.pitch = row.pitch;
    sound.loop = row.loop;
    std::string error;
    // Table paths are relative: "assets" and "sounds/jump.wav" give "assets/sounds/jump.wav".
    if (auto clip = device.LoadClip((assetDir / row.file).string(), &error)) {
      sound.clip = *clip;
    } else {
      Log::Error("Audio", error);
    }
  }
}

}  // namespace qm::content
