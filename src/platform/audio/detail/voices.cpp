// The fixed pool of OpenAL sources that every Source plays through.
#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

#include "platform/audio/detail/device_state.h"

namespace qm::audio::detail {
namespace {

// The slot forgets its main voice only when it points at this voice, so freeing a one-shot voice
// leaves the same source's main sound linked.
void Release(DeviceState& state, int voice) {
  Voice& v = state.voices[static_cast<std::size_t>(voice)];
  if (v.owner >= 0) {
    SourceSlot& slot = state.slots[static_cast<std::size_t>(v.owner)];
    if (slot.mainVoice == voice) slot.mainVoice = -1;
  }
  v.owner = -1;
}

}  // namespace

// OpenAL source calls act on the current context, so the functions here bind before they make any.
// It does nothing when there is no context or it is already current.
void Bind(const DeviceState& state) {
  auto* context = static_cast<ALCcontext*>(state.alcContext);
  if (context != nullptr && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

// Amplitude decibels: 0 gives 1 and +6 gives about 1.995. At or below kSilenceDecibels the result
// is exactly 0, not a tiny remainder.
float DecibelsToGain(float decibels) {
  if (decibels <= kSilenceDecibels) return 0.0f;
  return std::pow(10.0f, decibels / 20.0f);
}

// A group of -1 or an index out of range gives 1, so ungrouped sounds pass unchanged. One silent
// ancestor makes the whole product 0.
float ChainGain(const DeviceState& state, int group) {
  float gain = 1.0f;
  // Groups only ever name an earlier group as parent, so the walk ends.
  while (group >= 0 && group < static_cast<int>(state.groups.size())) {
    const GroupState& g = state.groups[static_cast<std::size_t>(group)];
    gain *= DecibelsToGain(g.decibels);
    group = g.parent;
  }
  return gain;
}

// A voice keeps its owner after its sound has run out, so OpenAL must be asked. Paused counts as
// sounding, which keeps a paused voice from being reclaimed.
bool VoiceSounds(const DeviceState& state, int voice) {
  if (!IsOpen(state) || voice < 0) return false;
  const Voice& v = state.voices[static_cast<std::size_t>(voice)];
  if (v.owner < 0) return false;
  Bind(state);
  ALint playState = AL_STOPPED;
  alGetSourcei(v.source, AL_SOURCE_STATE, &playState);
  return playState == AL_PLAYING || playState == AL_PAUSED;
}

// Returns a voice without an owner, or -1 when the device is closed or nothing may be taken. The
// caller must set the owner before StartVoice.
int AcquireVoice(DeviceState& state) {
  if (!IsOpen(state)) return -1;
  Bind(state);
  int oldestOneShot = -1;
  int oldestOther = -1;
  for (int i = 0; i < static_cast<int>(state.voices.size()); ++i) {
    const Voice& v = state.voices[static_cast<std::size_t>(i)];
    if (v.owner < 0) return i;
    if (!VoiceSounds(state, i)) {
      Release(state, i);
      return i;
    }
    // An index of -1 means no candidate yet, so the first voice seen takes the place.
    const auto older = [&state, &v](int other) {
      return other < 0 || v.startedAt < state.voices[static_cast<std::size_t>(other)].startedAt;
    };
    if (v.oneShot) {
      if (older(oldestOneShot)) oldestOneShot = i;
    } else if (!v.loop && older(oldestOther)) {
      oldestOther = i;
    }
  }
  // Every voice sounds: the oldest one-shot gives way; a looping sound never does.
  const int victim = oldestOneShot >= 0 ? oldestOneShot : oldestOther;
  if (victim >= 0) StopVoice(state, victim);
  return victim;
}

// The owner must be set already, because it indexes the slots here without a check.
void StartVoice(DeviceState& state, int voice) {
  Voice& v = state.voices[static_cast<std::size_t>(voice)];
  const SourceSlot& slot = state.slots[static_cast<std::size_t>(v.owner)];
  const unsigned buffer = slot.clip ? slot.clip->buffer : 0u;
  Bind(state);
  // OpenAL refuses a new buffer on a playing or paused source, so the stop comes first.
  alSourceStop(v.source);
  if (v.attachedBuffer != buffer) {
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    v.attachedBuffer = buffer;
  }
  alSourcei(v.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  // Gain and pitch are set before playing, so the first samples already have them.
  ApplyVoiceGain(state, voice);
  ApplyVoicePitch(state, voice);
  alSourcePlay(v.source);
}

void StopVoice(DeviceState& state, int voice) {
  if (!IsOpen(state) || voice < 0) return;
  Bind(state);
  alSourceStop(state.voices[static_cast<std::size_t>(voice)].source);
  Release(state, voice);
}

// Volume 0.5, scale 2 and a group chain of 0.5 give a gain of 0.5.
void ApplyVoiceGain(DeviceState& state, int voice) {
  const Voice& v = state.voices[static_cast<std::size_t>(voice)];
  if (!IsOpen(state) || v.owner < 0) return;
  Bind(state);
  const SourceSlot& slot = state.slots[static_cast<std::size_t>(v.owner)];
  alSourcef(v.source, AL_GAIN, slot.volume * v.volumeScale * ChainGain(state, slot.group));
}

void ApplyVoicePitch(DeviceState& state, int voice) {
  const Voice& v = state.voices[static_cast<std::size_t>(voice)];
  if (!IsOpen(state) || v.owner < 0) return;
  Bind(state);
  alSourcef(v.source, AL_PITCH, state.slots[static_cast<std::size_t>(v.owner)].pitch);
}

void ApplyVoiceLoop(DeviceState& state, int voice) {
  const Voice& v = state.voices[static_cast<std::size_t>(voice)];
  if (!IsOpen(state) || v.owner < 0) return;
  Bind(state);
  alSourcei(v.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
}

void RefreshAllGains(DeviceState& state) {
  for (int i = 0; i < static_cast<int>(state.voices.size()); ++i) ApplyVoiceGain(state, i);
}

}  // namespace qm::audio::detail
