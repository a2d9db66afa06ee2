// Platform audio: clips, sources and a mixer of groups with decibel volumes, on OpenAL Soft.
//
// The game opens one AudioDevice (tests may open several); it owns everything else. Sources route
// into mixer groups; a source sounds at its volume x its group's gain x the gains of the groups
// above it (a source with no group sounds at its own volume, past the mixer). With no audio device
// the same calls run silently, so the game and its tests never depend on a sound card. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace qm::audio {

namespace detail {
struct ClipData;
struct DeviceState;
}  // namespace detail

// The quietest group volume; at or below it a group is silent.
inline constexpr float kSilenceDecibels = -80.0f;
// The loudest group volume a mixer parameter takes.
inline constexpr float kMaxDecibels = 20.0f;

enum class AudioOutput {
  Speakers,  // the system's default device; when none opens, Silent with one warning
  Loopback,  // real mixing without speakers: the mix comes out of Render (tests)
  Capture,   // loopback whose mix Advance writes into a WAV file, in step with game time
  Silent,    // no device: every call is accepted and nothing sounds
};

struct AudioDeviceDef {
  AudioOutput output = AudioOutput::Speakers;
  std::string capturePath{};  // Capture: the WAV file to write (16-bit stereo)
  int sampleRate = 44100;     // Hz, the mix rate of Loopback and Capture
  int voices = 32;            // sounds at once; past it the oldest one-shot is dropped
};

// Sound data loaded from a WAV or OGG file. Copies share the data; an empty Clip is no clip.
class Clip {
 public:
  Clip() = default;
  explicit operator bool() const { return data != nullptr; }
  [[nodiscard]] float Length() const;    // seconds
  [[nodiscard]] int Frames() const;      // sample frames
  [[nodiscard]] int SampleRate() const;  // Hz
  [[nodiscard]] const std::string& Path() const;
  bool operator==(const Clip& other) const { return data == other.data; }

 private:
  friend class AudioDevice;
  friend class Source;
  explicit Clip(std::shared_ptr<const detail::ClipData> clipData) : data(std::move(clipData)) {}
  std::shared_ptr<const detail::ClipData> data;
};

// A mixer group as a source names it for routing.
struct GroupId {
  int index = -1;
  bool operator==(const GroupId&) const = default;
};

struct MixerGroupDef {
  std::string name{};             // such as "SFX"
  std::string parent{};           // the group this one feeds; empty for the top group
  std::string volumeParameter{};  // exposed float: this group's volume in decibels
};

// The groups of the device's mix and their exposed volume parameters.
class Mixer {
 public:
  // False (and nothing added) for an empty or repeated name or parameter, or an unknown parent.
  [[nodiscard]] bool AddGroup(const MixerGroupDef& def);
  [[nodiscard]] std::optional<GroupId> FindGroup(std::string_view name) const;
  // Decibels, clamped to kSilenceDecibels..kMaxDecibels. False for an unknown parameter or a
  // value that is not a number; the parameter then keeps its value.
  [[nodiscard]] bool SetFloat(std::string_view parameter, float decibels);
  [[nodiscard]] std::optional<float> GetFloat(std::string_view parameter) const;
  // The linear gain a source routed to `group` gets from it and every group above it.
  [[nodiscard]] float Gain(GroupId group) const;

 private:
  friend class AudioDevice;
  explicit Mixer(detail::DeviceState* deviceState) : state(deviceState) {}
  detail::DeviceState* state;
};

// A player of one clip: Play starts (or restarts) its main voice; PlayOneShot adds voices that
// overlap it. Stop, pitch and volume act on all of them.
class Source {
 public:
  Source() = default;  // belongs to no device and plays nothing
  Source(Source&& other) noexcept;
  Source& operator=(Source&& other) noexcept;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source();

  void SetClip(Clip clip);  // stops what the source plays
  [[nodiscard]] Clip CurrentClip() const;
  void SetVolume(float volume);  // 0..1
  [[nodiscard]] float Volume() const;
  void SetPitch(float pitch);  // 1 = as recorded; changes what the source is still playing too
  [[nodiscard]] float Pitch() const;
  void SetLoop(bool loop);
  [[nodiscard]] bool Loop() const;
  void SetGroup(std::optional<GroupId> group);  // nothing: unrouted, past the mixer
  [[nodiscard]] std::optional<GroupId> Group() const;

  void Play();  // the clip from its start on the main voice, restarting it if it plays
  // The clip once more on a voice of its own, overlapping everything else, at the source's
  // volume x `volumeScale`. Never allocates once the device is open.
  void PlayOneShot(float volumeScale = 1.0f);
  void Stop();  // ends the main voice and every one-shot
  // True while anything the source started still sounds, one-shots included.
  [[nodiscard]] bool IsPlaying() const;

 private:
  friend class AudioDevice;
  Source(std::shared_ptr<detail::DeviceState> deviceState, int slotIndex)
      : state(std::move(deviceState)), slot(slotIndex) {}
  void Release();
  std::shared_ptr<detail::DeviceState> state;
  int slot = -1;
};

class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();  // closes
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the output. True when it is what was asked for. Speakers that do not open fall back
  // to Silent with one warning and false; a capture file that cannot be written gives an error
  // and false (and Silent). Reopening closes first.
  [[nodiscard]] bool Open(const AudioDeviceDef& def);
  // Finishes the capture file and releases the device; sources and clips go quiet.
  void Close();
  [[nodiscard]] AudioOutput Output() const;
  [[nodiscard]] int SampleRate() const;  // Hz
  [[nodiscard]] int Voices() const;

  // The clip of a WAV or OGG file, loaded once per path and kept while the device is open.
  // On failure, `error` says what and where.
  [[nodiscard]] std::optional<Clip> LoadClip(const std::string& path, std::string* error);
  [[nodiscard]] Source CreateSource();
  [[nodiscard]] Mixer& Mix() { return mixer; }

  // Loopback only: mixes out.size() / 2 stereo frames of what is playing into `out`.
  [[nodiscard]] bool Render(std::span<float> out);
  // Moves the mix on by a frame's game time: Loopback renders it away, Capture writes it to
  // its file. Speakers play in real time and Silent has nothing to do.
  void Advance(double seconds);
  // Frames of the mix written to the capture file so far.
  [[nodiscard]] std::int64_t CapturedFrames() const;

 private:
  std::shared_ptr<detail::DeviceState> state;
  Mixer mixer;
};

// The engine service that owns the process's audio device. Added at start, it opens the
// device; at the end of every frame it moves the mix on by that frame's game time, so a
// capture holds exactly the sound of the frames that ran.
class AudioService : public Service {
 public:
  AudioService(Engine& engine, const AudioDeviceDef& def);
  [[nodiscard]] AudioDevice& Device() { return device; }
  // Whether the device opened as asked (otherwise it is Silent and said why in the log).
  [[nodiscard]] bool Opened() const { return opened; }
  void OnEndOfFrame() override;

 private:
  Engine& engine;
  AudioDevice device;
  bool opened = false;
};

}  // namespace qm::audio
