// The game's retro synthesiser: band-simple oscillators, envelopes, pitch slides, vibrato,
// tremolo and a small step sequencer. Everything renders to mono float samples at kSampleRate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::synth {

inline constexpr int kSampleRate = 44100;  // Hz, every generated sound

enum class Wave { Square, Triangle, Saw, Sine, Noise };

struct Envelope {
  float attack = 0.004f;  // seconds from silence to full level
  float decay = 0.05f;    // seconds from full level down to sustain
  float sustain = 0.7f;   // level 0..1 held while the gate is open
  float release = 0.05f;  // seconds from the level at gate end down to silence
};

struct VoiceDef {
  Wave wave = Wave::Square;
  float duty = 0.5f;          // square only: fraction of a cycle spent high, 0.05..0.95
  float start = 0.0f;         // seconds into the sound
  float length = 0.1f;        // seconds the gate is open; the release follows
  float freq = 440.0f;        // Hz at gate open (noise: how often a new random value is drawn)
  float slideTo = 0.0f;       // Hz reached at gate end; 0 = no slide
  bool slideLinear = false;   // false: exponential (even in pitch), true: linear in Hz
  float vibratoRate = 0.0f;   // Hz
  float vibratoDepth = 0.0f;  // fraction of the frequency, 0..1
  float tremoloRate = 0.0f;   // Hz
  float tremoloDepth = 0.0f;  // 0..1; 1 dips to silence at the start of every tremolo cycle
  float volume = 0.5f;        // 0..1
  std::uint32_t seed = 1;     // noise only
  Envelope envelope;
};

struct SoundDef {
  float length = 0.5f;   // seconds; a loop is exactly this long
  bool loop = false;     // tails past the end wrap round to the start, so the seam is seamless
  float gain = 1.0f;     // on the whole mix
  float lowpass = 0.0f;  // Hz of a one-pole low-pass on the mix that rounds off hard edges; 0 = off
  std::vector<VoiceDef> voices;
};

// Samples of one sound, mono, kSampleRate.
[[nodiscard]] std::vector<float> Render(const SoundDef& sound);

// A looping sound's frequencies rounded so that the loop holds a whole number of cycles of
// every oscillator and modulator; this keeps each voice phase-continuous across the seam.
void SnapToLoop(SoundDef& sound);

// Why these samples would not loop or play cleanly (a peak at full scale, a DC offset above
// 0.002, a loop seam off a zero crossing or with a jump), or nothing when they are fine.
[[nodiscard]] std::optional<std::string> CheckSamples(const std::vector<float>& samples, bool loop);

// Frequency of a note name such as "C5", "F#3" or "Bb4" (A4 = 440 Hz).
[[nodiscard]] std::optional<float> NoteFrequency(const std::string& name);

}  // namespace qm::synth
