/*
 * Gives each sound source its handle on a slot in the shared device state, where its clip, volume,
 * pitch, loop flag and group live. Playing borrows a voice from the pool, fills in its fields and
 * starts it; setters change the slot first and then any voice already sounding. One main voice
 * serves Play, while one-shots each take a voice of their own. A moved-from or released source has
 * no state, and its methods then do nothing or return defaults.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/detail/device_state.h"

namespace qm::audio {
namespace {

constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 8.0f;

// Walks by index and tests the owner afresh at each step, so the callback may release the voice it
// is given.
template <class Fn>
void ForEachOwnVoice(detail::DeviceState& state, int slot, Fn fn) {
  for (int i = 0; i < static_cast<int>(state.voices.size()); ++i) {
    if (state.voices[static_cast<std::size_t>(i)].owner == slot) fn(i);
  }
}

}  // namespace

// The other handle loses its slot, so only one destructor gives it back.
Source::Source(Source&& other) noexcept : state(std::move(other.state)), slot(other.slot) {
  other.slot = -1;
}

Source& Source::operator=(Source&& other) noexcept {
  if (this != &other) {
    Release();
    state = std::move(other.state);
    slot = other.slot;
    other.slot = -1;
  }
  return *this;
}

Source::~Source() { Release(); }

// The voices stop first, while the slot still says whose they are; otherwise the slot's next user
// would inherit them. The slot is then reset to defaults before it goes on the free list.
void Source::Release() {
  if (!state || slot < 0) return;
  Stop();
  detail::SourceSlot& s = state->slots[static_cast<std::size_t>(slot)];
  s = detail::SourceSlot{};
  state->freeSlots.push_back(slot);
  state.reset();
  slot = -1;
}

// Stops the main sound and the one-shots, since they are still playing the old clip's buffer.
void Source::SetClip(Clip clip) {
  if (!state) return;
  Stop();
  state->slots[static_cast<std::size_t>(slot)].clip = std::move(clip.data);
}

Clip Source::CurrentClip() const {
  if (!state) return Clip{};
  return Clip(state->slots[static_cast<std::size_t>(slot)].clip);
}

// Values that are not finite are ignored; others are held to 0 to 1. Running one-shots change too,
// each keeping its own scale.
void Source::SetVolume(float volume) {
  if (!state || !std::isfinite(volume)) return;
  state->slots[static_cast<std::size_t>(slot)].volume = std::clamp(volume, 0.0f, 1.0f);
  ForEachOwnVoice(*state, slot, [this](int v) { detail::ApplyVoiceGain(*state, v); });
}

float Source::Volume() const {
  return state ? state->slots[static_cast<std::size_t>(slot)].volume : 1.0f;
}

void Source::SetPitch(float pitch) {
  if (!state || !std::isfinite(pitch)) return;
  state->slots[static_cast<std::size_t>(slot)].pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  ForEachOwnVoice(*state, slot, [this](int v) { detail::ApplyVoicePitch(*state, v); });
}

float Source::Pitch() const {
  return state ? state->slots[static_cast<std::size_t>(slot)].pitch : 1.0f;
}

void Source::SetLoop(bool loop) {
  if (!state) return;
  detail::SourceSlot& s = state->slots[static_cast<std::size_t>(slot)];
  s.loop = loop;
  // Only the main voice follows the flag; one-shots never loop.
  if (s.mainVoice >= 0) {
    state->voices[static_cast<std::size_t>(s.mainVoice)].loop = loop;
    detail::ApplyVoiceLoop(*state, s.mainVoice);
  }
}

bool Source::Loop() const { return state && state->slots[static_cast<std::size_t>(slot)].loop; }

// An unknown group is stored as -1, which means no group and a group gain of 1.
void Source::SetGroup(std::optional<GroupId> group) {
  if (!state) return;
  const bool known =
      group && group->index >= 0 && group->index < static_cast<int>(state->groups.size());
  state->slots[static_cast<std::size_t>(slot)].group = known ? group->index : -1;
  ForEachOwnVoice(*state, slot, [this](int v) { detail::ApplyVoiceGain(*state, v); });
}

std::optional<GroupId> Source::Group() const {
  if (!state) return std::nullopt;
  const int group = state->slots[static_cast<std::size_t>(slot)].group;
  if (group < 0) return std::nullopt;
  return GroupId{group};
}

// A main voice already held is used again, so a second Play restarts the sound instead of layering
// it.
void Source::Play() {
  if (!state || !detail::IsOpen(*state)) return;
  detail::SourceSlot& s = state->slots[static_cast<std::size_t>(slot)];
  if (!s.clip || s.clip->buffer == 0) return;
  int voice = s.mainVoice;
  if (voice < 0) voice = detail::AcquireVoice(*state);
  if (voice < 0) return;  // every voice holds a looping sound
  detail::Voice& v = state->voices[static_cast<std::size_t>(voice)];
  v.owner = slot;
  v.oneShot = false;
  v.loop = s.loop;
  v.volumeScale = 1.0f;
  // The rising counter is the age that AcquireVoice compares when it must take a voice away.
  v.startedAt = ++state->startCounter;
  s.mainVoice = voice;
  detail::StartVoice(*state, voice);
}

// Leaves mainVoice alone, so one-shots can overlap each other and the main sound. Volume 0.5 with
// scale 4 asks for a gain of 2 before the groups; a negative scale becomes 0.
void Source::PlayOneShot(float volumeScale) {
  if (!state || !detail::IsOpen(*state) || !std::isfinite(volumeScale)) return;
  const detail::SourceSlot& s = state->slots[static_cast<std::size_t>(slot)];
  if (!s.clip || s.clip->buffer == 0) return;
  const int voice = detail::AcquireVoice(*state);
  if (voice < 0) return;
  detail::Voice& v = state->voices[static_cast<std::size_t>(voice)];
  v.owner = slot;
  v.oneShot = true;
  v.loop = false;
  v.volumeScale = std::max(0.0f, volumeScale);
  v.startedAt = ++state->startCounter;
  detail::StartVoice(*state, voice);
}

void Source::Stop() {
  if (!state) return;
  ForEachOwnVoice(*state, slot, [this](int v) { detail::StopVoice(*state, v); });
}

// One-shots count as well, and so does a paused voice.
bool Source::IsPlaying() const {
  if (!state) return false;
  bool playing = false;
  ForEachOwnVoice(*state, slot,
                  [this, &playing](int v) { playing = playing || detail::VoiceSounds(*state, v); });
  return playing;
}

}  // namespace qm::audio
