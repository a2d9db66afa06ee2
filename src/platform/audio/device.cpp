/*
 * Opens and closes the OpenAL device, loads clips into its buffers, hands out source slots and
 * renders the mix on request. The device state is shared with the sources and the mixer, which act
 * on its voices. Speakers play by themselves, while loopback and capture output moves on only when
 * Render or Advance pulls frames. Capture also turns those frames into 16-bit samples and appends
 * them to a WAV file. Clips should be loaded after Open, since only then do they get a buffer that
 * can play.
 */
#include <AL/al.h>
#include <AL/alc.h>
#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"
#include "platform/audio/detail/clip_decoder.h"
#include "platform/audio/detail/device_state.h"
#include "platform/core/log.h"

namespace qm::audio {
namespace {

constexpr int kChunkFrames = 2048;  // frames rendered per OpenAL call
// 256 << 20 is 268,435,456 bytes, or 256 MiB.
constexpr std::streamoff kMaxFileBytes = 256 << 20;
constexpr float kVoiceMaxGain = 16.0f;  // lets a one-shot's volume scale lift it above 1
constexpr std::string_view kLogTag = "Audio";

ALCdevice* AlcDevice(const detail::DeviceState& s) { return static_cast<ALCdevice*>(s.alcDevice); }

// A loopback device has no hardware behind it and mixes only when asked for samples. Its stereo
// float format must match the buffers passed to alcRenderSamplesSOFT. The state is written only on
// success, so a failure leaves no half-open device in it.
bool OpenLoopback(detail::DeviceState& s) {
  ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (device == nullptr) return false;
  if (alcIsRenderFormatSupportedSOFT(device, s.sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) ==
      ALC_FALSE) {
    alcCloseDevice(device);
    return false;
  }
  // No limiter and no HRTF, so what comes out is the plain sum a test can measure.
  const ALCint attributes[] = {ALC_FREQUENCY,
                               s.sampleRate,
                               ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (context == nullptr) {
    alcCloseDevice(device);
    return false;
  }
  s.alcDevice = device;
  s.alcContext = context;
  return true;
}

// The null name asks for the system's default device. As with loopback, the state is filled only
// once both device and context exist.
bool OpenSpeakers(detail::DeviceState& s) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) return false;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr) {
    alcCloseDevice(device);
    return false;
  }
  s.alcDevice = device;
  s.alcContext = context;
  return true;
}

// Needs the new context to be current. The count is held to what the device reports: with 255 mono
// and 1 stereo source, a wish for 300 gives 256 and a wish for 32 gives 32. If the device reports
// none, the wish itself serves as the limit.
void MakeVoices(detail::DeviceState& s, int wanted) {
  ALCint mono = 0;
  ALCint stereo = 0;
  alcGetIntegerv(AlcDevice(s), ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(AlcDevice(s), ALC_STEREO_SOURCES, 1, &stereo);
  const int available = mono + stereo > 0 ? mono + stereo : wanted;
  const int count = std::clamp(wanted, 1, available);
  s.voices.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ALuint source = 0;
    // Clears any older error, so that the check below speaks only of alGenSources.
    alGetError();
    alGenSources(1, &source);
    // Running out is no failure; the pool keeps the sources made so far.
    if (alGetError() != AL_NO_ERROR) break;
    // Every sound plays on the listener: no position, no distance fading.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_MAX_GAIN, kVoiceMaxGain);
    s.voices.push_back({.source = source});
  }
}

// The stream opens at its end, so tellg gives the size before anything is allocated.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    if (error) *error = path + ": cannot open";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileBytes) {
    if (error) *error = path + ": too large for a sound";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    if (error) *error = path + ": read failed";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------- Clip

float Clip::Length() const {
  // 22050 frames at 44100 Hz last 0.5 s. An empty clip or a zero rate gives 0 instead of a
  // division by zero.
  return data && data->sampleRate > 0
             ? static_cast<float>(data->frames) / static_cast<float>(data->sampleRate)
             : 0.0f;
}
int Clip::Frames() const { return data ? data->frames : 0; }
int Clip::SampleRate() const { return data ? data->sampleRate : 0; }
// The static empty string gives an empty clip something that outlives the call to return by
// reference.
const std::string& Clip::Path() const {
  static const std::string kNone;
  return data ? data->path : kNone;
}

// ---------------------------------------------------------------------------- AudioDevice

AudioDevice::AudioDevice() : state(std::make_shared<detail::DeviceState>()), mixer(state.get()) {}

// Sources share ownership of the state and may outlive the device, so Close empties the state
// rather than relying on its destruction.
AudioDevice::~AudioDevice() { Close(); }

// Any device already open is closed first. Silent output succeeds without touching OpenAL; a
// failed device leaves the output Silent and returns false.
bool AudioDevice::Open(const AudioDeviceDef& def) {
  Close();
  detail::DeviceState& s = *state;
  s.sampleRate = std::clamp(def.sampleRate, 8000, 192000);
  // The requested output is stored only after everything has opened, so a failure on the way still
  // reports Silent.
  s.output = AudioOutput::Silent;
  bool opened = false;
  switch (def.output) {
    case AudioOutput::Silent:
      return true;
    case AudioOutput::Speakers:
      opened = OpenSpeakers(s);
      if (!opened)
        Log::Warning(kLogTag, "No audio device could be opened; the game runs without sound");
      break;
    case AudioOutput::Loopback:
    case AudioOutput::Capture:
      opened = OpenLoopback(s);
      if (!opened) Log::Error(kLogTag, "The loopback audio device could not be opened");
      break;
  }
  if (!opened) return false;
  if (def.output == AudioOutput::Capture) {
    std::string error;
    // The capture file is opened before any voice exists, so undoing a failure takes only the
    // context and the device.
    if (!s.capture.Begin(def.capturePath, s.sampleRate, &error)) {
      Log::Error(kLogTag, "capture: " + error);
      alcDestroyContext(static_cast<ALCcontext*>(s.alcContext));
      alcCloseDevice(AlcDevice(s));
      s.alcContext = nullptr;
      s.alcDevice = nullptr;
      return false;
    }
  }
  // MakeVoices calls OpenAL directly, so the context must be current before it runs.
  alcMakeContextCurrent(static_cast<ALCcontext*>(s.alcContext));
  s.output = def.output;
  MakeVoices(s, def.voices);
  // Two values per frame, left and right: 4096 for a chunk of 2048 frames.
  s.mixBuffer.assign(static_cast<std::size_t>(kChunkFrames) * 2, 0.0f);
  s.pcmBuffer.assign(static_cast<std::size_t>(kChunkFrames) * 2, 0);
  s.pendingFrames = 0.0;
  s.capturedFrames = 0;
  return true;
}

// The order matters: sources let go of their buffers before the buffers are deleted, and both go
// while the context still exists. Slots survive with their clip and settings but lose their voice
// index, since the pool is emptied.
void AudioDevice::Close() {
  detail::DeviceState& s = *state;
  if (!detail::IsOpen(s)) {
    s.output = AudioOutput::Silent;
    return;
  }
  detail::Bind(s);
  for (detail::Voice& v : s.voices) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  s.voices.clear();
  for (detail::SourceSlot& slot : s.slots) slot.mainVoice = -1;
  // Clips outlive the device as data only; their buffers go with it.
  for (const auto& clip : s.clips) {
    if (clip->buffer != 0) alDeleteBuffers(1, &clip->buffer);
    clip->buffer = 0;
  }
  s.clips.clear();
  if (s.capture.IsOpen()) {
    std::string error;
    if (!s.capture.Finish(&error)) Log::Error(kLogTag, "capture: " + error);
  }
  // A context must not be current when it is destroyed.
  if (alcGetCurrentContext() == static_cast<ALCcontext*>(s.alcContext))
    alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(s.alcContext));
  alcCloseDevice(AlcDevice(s));
  s.alcContext = nullptr;
  s.alcDevice = nullptr;
  s.output = AudioOutput::Silent;
}

AudioOutput AudioDevice::Output() const { return state->output; }
int AudioDevice::SampleRate() const { return state->sampleRate; }
int AudioDevice::Voices() const { return static_cast<int>(state->voices.size()); }
std::int64_t AudioDevice::CapturedFrames() const { return state->capturedFrames; }

// Paths are compared as plain text, so two spellings of one file load twice. With no device open
// the clip still carries its length and rate, but it is not kept in the list, and the next call
// reads the file again.
std::optional<Clip> AudioDevice::LoadClip(const std::string& path, std::string* error) {
  detail::DeviceState& s = *state;
  for (const auto& clip : s.clips) {
    if (clip->path == path) return Clip(clip);
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes, error)) return std::nullopt;
  std::string reason;
  auto decoded = detail::DecodeClip(bytes, &reason);
  if (!decoded) {
    if (error) *error = path + ": " + reason;
    return std::nullopt;
  }
  auto clip = std::make_shared<detail::ClipData>();
  clip->path = path;
  clip->frames = decoded->frames;
  clip->sampleRate = decoded->sampleRate;
  if (detail::IsOpen(s)) {
    detail::Bind(s);
    // Drops older errors, so the check after the upload covers only these two calls.
    alGetError();
    alGenBuffers(1, &clip->buffer);
    alBufferData(clip->buffer, AL_FORMAT_STEREO16, decoded->samples.data(),
                 static_cast<ALsizei>(decoded->samples.size() * sizeof(std::int16_t)),
                 decoded->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
      if (clip->buffer != 0) alDeleteBuffers(1, &clip->buffer);
      if (error) *error = path + ": the audio device would not take the samples";
      return std::nullopt;
    }
    // Kept for the device's life: the same path loads once, however often it is asked for.
    s.clips.push_back(clip);
  }
  return Clip(clip);
}

// Takes the most recently freed slot before growing the list. Sources hold an index rather than a
// pointer, because growing the list may move the slots in memory.
Source AudioDevice::CreateSource() {
  detail::DeviceState& s = *state;
  int slot = -1;
  if (!s.freeSlots.empty()) {
    slot = s.freeSlots.back();
    s.freeSlots.pop_back();
  } else {
    slot = static_cast<int>(s.slots.size());
    s.slots.emplace_back();
  }
  s.slots[static_cast<std::size_t>(slot)].used = true;
  return Source(state, slot);
}

// Takes interleaved stereo, so 512 floats are 256 frames. An odd length or any output but Loopback
// fills the span with silence and returns false.
bool AudioDevice::Render(std::span<float> out) {
  detail::DeviceState& s = *state;
  if (s.output != AudioOutput::Loopback || out.size() % 2 != 0) {
    std::fill(out.begin(), out.end(), 0.0f);
    return false;
  }
  detail::Bind(s);
  alcRenderSamplesSOFT(AlcDevice(s), out.data(), static_cast<ALCsizei>(out.size() / 2));
  return true;
}

// Renders as many frames as the elapsed time is worth. At 44100 Hz, 1/144 s is 306.25 frames: 306
// are rendered and 0.25 is carried over. Speakers and Silent ignore the call.
void AudioDevice::Advance(double seconds) {
  detail::DeviceState& s = *state;
  if (s.output != AudioOutput::Loopback && s.output != AudioOutput::Capture) return;
  if (!std::isfinite(seconds) || seconds <= 0.0) return;
  // Whole frames only; the fraction carries into the next call, so the mix keeps game time.
  s.pendingFrames += seconds * s.sampleRate;
  // The tolerance keeps rounding error from losing a frame: 60 frames of 1/60 s are 44100.
  auto frames = static_cast<std::int64_t>(std::floor(s.pendingFrames + 1e-6));
  s.pendingFrames -= static_cast<double>(frames);
  detail::Bind(s);
  while (frames > 0) {
    // The mix buffer holds one chunk, so 5000 frames go out as 2048, 2048 and 904.
    const int chunk = static_cast<int>(std::min<std::int64_t>(frames, kChunkFrames));
    alcRenderSamplesSOFT(AlcDevice(s), s.mixBuffer.data(), chunk);
    frames -= chunk;
    // Rendering goes on without a capture file, so the sounds still advance in time.
    if (s.output != AudioOutput::Capture || !s.capture.IsOpen()) continue;
    const std::size_t count = static_cast<std::size_t>(chunk) * 2;
    for (std::size_t i = 0; i < count; ++i) {
      // Clamping would let a NaN through, so values that are not finite become 0 first. Then 1.0
      // maps to 32767, -1.0 to -32767 and 0.5 to 16384.
      const float v =
          std::isfinite(s.mixBuffer[i]) ? std::clamp(s.mixBuffer[i], -1.0f, 1.0f) : 0.0f;
      s.pcmBuffer[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    // Finish closes the file after the failed write, so the remaining chunks and later calls skip
    // the capture.
    if (!s.capture.Append(std::span<const std::int16_t>(s.pcmBuffer.data(), count))) {
      std::string error;
      (void)s.capture.Finish(&error);
      Log::Error(kLogTag, "capture stopped: writing the file failed");
      continue;
    }
    s.capturedFrames += chunk;
  }
}

}  // namespace qm::audio
