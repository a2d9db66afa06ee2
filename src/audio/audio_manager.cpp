/*
 * Looks sounds up by name and drives the audio source each one owns, and keeps mixer volumes in
 * step with the settings store. onCreate claims the single instance, fetches the store and
 * prepares the sources; onStart then applies the stored volumes before the theme starts, so it
 * begins at the player's levels.
 */
#include "audio/audio_manager.h"

#include <cmath>
#include <string>

#include "audio/mixer_group_extensions.h"
#include "platform/store/store.h"

namespace qm {

void AudioManager::onCreate() {
  // A copy that cannot claim the instance stops before it is kept across scenes or creates any
  // sources.
  if (!instance.Claim(*this)) return;
  engine().MarkSurvivesSceneLoad(object());
  store = engine().GetService<SettingsStore>();
  LoadSounds();
}

void AudioManager::LoadSounds() {
  auto* service = engine().GetService<audio::AudioService>();
  for (Sound& s : sounds) {
    if (!s.clip) {
      Log::Warning("audio", "Clip for sound " + s.name + " not found!");
      continue;
    }
    s.source = service ? service->Device().CreateSource() : audio::Source{};
    s.source.SetClip(s.clip);
    const MixerGroups* route = nullptr;
    // The first matching row wins if a group is listed twice.
    for (const MixerGroups& row : mixerGroups) {
      if (row.group == s.newMixerGroup) {
        route = &row;
        break;
      }
    }
    if (route == nullptr) {
      Log::Warning("audio",
                   "MixerGroup: " + std::string(MixerGroupName(s.newMixerGroup)) + " not found!");
      continue;
    }
    s.source.SetGroup(route->audioMixerGroup);
    s.source.SetVolume(s.volume);
    s.source.SetPitch(s.pitch);
    s.source.SetLoop(s.loop);
  }
}

void AudioManager::onStart() {
  // A copy that destroyed itself on creation may still be reached before it goes.
  if (instance.get() != this) return;
  // Runs once per application run: the manager survives every scene load.
  for (const MixerGroups& row : mixerGroups) {
    const std::string_view key = MixerGroupExtensions::GetString(row.group);
    // A group with nothing stored gets 0 dB, and a mixer already at 0 then leaves the store
    // unwritten.
    UpdateMixerGroupVolume(key, store ? store->GetFloat(key, 0.0f) : 0.0f);
  }
  Play("Theme");
}

Sound* AudioManager::Find(std::string_view name) {
  for (Sound& s : sounds) {
    if (s.name == name) return &s;
  }
  Log::Warning("audio", "Sound: " + std::string(name) + " not found!");
  return nullptr;
}

void AudioManager::Play(std::string_view name) {
  Sound* s = Find(name);
  if (s == nullptr || s->source.IsPlaying()) return;
  s->source.Play();
}

void AudioManager::Play(std::string_view name, float pitch) {
  Sound* s = Find(name);
  // Returns before the pitch is set, so a sound that is already playing keeps its own.
  if (s == nullptr || s->source.IsPlaying()) return;
  s->source.SetPitch(pitch);
  s->source.Play();
}

void AudioManager::PlayOneSHot(std::string_view name) {
  if (Sound* s = Find(name)) s->source.PlayOneShot();
}

void AudioManager::PlayOneSHot(std::string_view name, float pitch) {
  Sound* s = Find(name);
  if (s == nullptr) return;
  // The pitch stays on the source, so a later call without one plays at this pitch.
  s->source.SetPitch(pitch);
  s->source.PlayOneShot();
}

void AudioManager::PlayOneSHot(std::string_view name, float pitch, float volume) {
  Sound* s = Find(name);
  if (s == nullptr) return;
  s->source.SetPitch(pitch);
  s->source.PlayOneShot(volume);
}

void AudioManager::Stop(std::string_view name) {
  if (Sound* s = Find(name)) s->source.Stop();
}

// The exact comparison skips repeated values. A stored -10 dB against a mixer at 0 is applied and
// written back unchanged.
void AudioManager::UpdateMixerGroupVolume(std::string_view mixerGroup, float dBvalue) {
  // A value that is not a number would be stored and read back on every start.
  if (!std::isfinite(dBvalue)) return;
  // A parameter the mixer does not have reads as 0 dB, as an unset one would.
  const float current = mixer ? mixer->GetFloat(mixerGroup).value_or(0.0f) : 0.0f;
  if (current == dBvalue) return;
  if (mixer) (void)mixer->SetFloat(mixerGroup, dBvalue);
  if (store) store->SetFloat(mixerGroup, dBvalue);
}

}  // namespace qm
