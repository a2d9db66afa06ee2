// The state behind AudioDevice, Mixer and Source. OpenAL names are kept as plain integers and
// pointers here so that no OpenAL header leaves the .cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/detail/wav_writer.h"

namespace qm::audio::detail {

struct ClipData {
  std::string path;
  unsigned buffer = 0;  // OpenAL buffer; 0 on a silent device
  int frames = 0;
  int sampleRate = 0;  // Hz
};

struct SourceSlot {
  bool used = false;
  std::shared_ptr<const ClipData> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  int group = -1;      // -1: unrouted
  int mainVoice = -1;  // index into voices, -1 when the main voice is not held
};

struct Voice {
  unsigned source = 0;  // OpenAL source
  int owner = -1;       // SourceSlot index, -1 when free
  bool oneShot = false;
  bool loop = false;
  float volumeScale = 1.0f;  // a one-shot's own scale
  std::uint64_t startedAt = 0;
  unsigned attachedBuffer = 0;  // what the OpenAL source holds, so a replay need not re-attach
};

struct GroupState {
  std::string name;
  std::string parameter;
  int parent = -1;
  float decibels = 0.0f;
};

struct DeviceState {
  AudioOutput output = AudioOutput::Silent;
  int sampleRate = 44100;
  void* alcDevice = nullptr;   // ALCdevice*
  void* alcContext = nullptr;  // ALCcontext*
  std::vector<std::shared_ptr<ClipData>> clips;
  std::vector<SourceSlot> slots;
  std::vector<int> freeSlots;
  std::vector<Voice> voices;
  std::uint64_t startCounter = 0;
  std::vector<GroupState> groups;
  WavWriter capture;
  std::vector<float> mixBuffer;         // one chunk of rendered stereo floats
  std::vector<std::int16_t> pcmBuffer;  // the same chunk for the capture file
  double pendingFrames = 0.0;
  std::int64_t capturedFrames = 0;
};

[[nodiscard]] inline bool IsOpen(const DeviceState& state) { return state.alcContext != nullptr; }

// Makes the device's context the current one. OpenAL has one current context per process, so
// with several devices open (tests do that) each call must first point OpenAL at its own.
void Bind(const DeviceState& state);

// Linear gain of a group and every group above it; 1 for -1 (unrouted).
[[nodiscard]] float ChainGain(const DeviceState& state, int group);
[[nodiscard]] float DecibelsToGain(float decibels);

// Voices (voices.cpp). Each returns quietly on a silent device.
[[nodiscard]] bool VoiceSounds(const DeviceState& state, int voice);
// A free voice, else the oldest one-shot stopped for it, else the oldest voice that does not
// loop. -1 when every voice loops (or the device is silent).
[[nodiscard]] int AcquireVoice(DeviceState& state);
void StartVoice(DeviceState& state, int voice);
void StopVoice(DeviceState& state, int voice);  // and frees it
void ApplyVoiceLoop(DeviceState& state, int voice);
void ApplyVoiceGain(DeviceState& state, int voice);
void ApplyVoicePitch(DeviceState& state, int voice);
void RefreshAllGains(DeviceState& state);

}  // namespace qm::audio::detail
