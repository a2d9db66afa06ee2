#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Each shape passes through zero at phase 0 where it can, so sounds and loops start quietly.
float Oscillate(Wave wave, double phase, float duty) {
  switch (wave) {
    case Wave::Sine:
      return static_cast<float>(std::sin(kTwoPi * phase));
    case Wave::Triangle:
      if (phase < 0.25) return static_cast<float>(4.0 * phase);
      if (phase < 0.75) return static_cast<float>(2.0 - 4.0 * phase);
      return static_cast<float>(4.0 * phase - 4.0);
    case Wave::Saw: {
      const double shifted = phase + 0.5;
      return static_cast<float>(2.0 * (shifted - std::floor(shifted)) - 1.0);
    }
    case Wave::Square:
      // Less its mean (2 duty - 1), so a narrow pulse carries no offset into the mix.
      return (phase < duty ? 1.0f : -1.0f) - (2.0f * duty - 1.0f);
    case Wave::Noise:
      return 0.0f;  // drawn by the caller, which keeps the generator state
  }
  return 0.0f;
}

float EnvelopeLevel(const Envelope& env, float gate, float t) {
  const auto open = [&env](float time) {
    if (time < env.attack) return time / env.attack;
    const float intoDecay = time - env.attack;
    if (intoDecay < env.decay) return 1.0f - (1.0f - env.sustain) * intoDecay / env.decay;
    return env.sustain;
  };
  if (t < gate) return open(t);
  const float level = open(gate);
  if (env.release <= 0.0f) return 0.0f;
  const float intoRelease = t - gate;
  return intoRelease < env.release ? level * (1.0f - intoRelease / env.release) : 0.0f;
}

float NoiseValue(std::uint32_t& state) {
  // xorshift32: cheap, repeatable from the recipe's seed
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state) / 2147483648.0f - 1.0f;
}

void RenderVoice(const VoiceDef& voice, const SoundDef& sound, std::vector<float>& out) {
  const auto total = static_cast<std::int64_t>(out.size());
  const auto first = static_cast<std::int64_t>(std::lround(voice.start * kSampleRate));
  auto count = std::lround(voice.length * kSampleRate) +
               static_cast<std::int64_t>(std::ceil(voice.envelope.release * kSampleRate));
  if (sound.loop) count = std::min(count, total);  // a tail never laps itself
  std::uint32_t noiseState = voice.seed == 0 ? 1u : voice.seed;
  float noise = NoiseValue(noiseState);
  double phase = 0.0;  // in cycles, kept in 0..1
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t at = first + i;
    if (sound.loop) {
      at %= total;
    } else if (at >= total) {
      break;
    }
    const float t = static_cast<float>(i) / kSampleRate;
    double freq = voice.freq;
    if (voice.slideTo > 0.0f) {
      const double along = std::min(1.0, static_cast<double>(t) / voice.length);
      freq = voice.slideLinear ? voice.freq + (voice.slideTo - voice.freq) * along
                               : voice.freq * std::pow(voice.slideTo / voice.freq, along);
    }
    if (voice.vibratoDepth > 0.0f) {
      freq *= 1.0 + voice.vibratoDepth * std::sin(kTwoPi * voice.vibratoRate * t);
    }
    float value = voice.wave == Wave::Noise ? noise : Oscillate(voice.wave, phase, voice.duty);
    float level = voice.volume * EnvelopeLevel(voice.envelope, voice.length, t);
    if (voice.tremoloDepth > 0.0f) {
      level *= 1.0f - voice.tremoloDepth *
                          static_cast<float>(0.5 + 0.5 * std::cos(kTwoPi * voice.tremoloRate * t));
    }
    out[static_cast<std::size_t>(at)] += value * level;
    phase += freq / kSampleRate;
    if (phase >= 1.0) {
      phase -= std::floor(phase);
      noise = NoiseValue(noiseState);
    }
  }
}

void LowPass(std::vector<float>& samples, float cutoff, bool loop) {
  const float a = 1.0f - std::exp(static_cast<float>(-kTwoPi * cutoff / kSampleRate));
  float state = 0.0f;
  // A loop is filtered twice over and the second pass kept: the filter then enters the seam
  // with the state it leaves it with.
  if (loop) {
    for (float s : samples) state += a * (s - state);
  }
  for (float& s : samples) {
    state += a * (s - state);
    s = state;
  }
}

}  // namespace

std::vector<float> Render(const SoundDef& sound) {
  const auto total = static_cast<std::size_t>(std::lround(sound.length * kSampleRate));
  std::vector<float> out(std::max<std::size_t>(total, 1), 0.0f);
  for (const VoiceDef& voice : sound.voices) RenderVoice(voice, sound, out);
  if (sound.lowpass > 0.0f) LowPass(out, sound.lowpass, sound.loop);
  for (float& s : out) s *= sound.gain;
  return out;
}

void SnapToLoop(SoundDef& sound) {
  if (!sound.loop) return;
  const float length = static_cast<float>(std::lround(sound.length * kSampleRate)) / kSampleRate;
  const auto snap = [length](float& freq) {
    if (freq > 0.0f) freq = std::max(1.0f, std::round(freq * length)) / length;
  };
  for (VoiceDef& voice : sound.voices) {
    const bool spansLoop = voice.start <= 0.0f && voice.length >= length;
    if (!spansLoop) continue;  // notes that start and end in silence need no snapping
    snap(voice.freq);
    snap(voice.vibratoRate);
    snap(voice.tremoloRate);
  }
}

std::optional<std::string> CheckSamples(const std::vector<float>& samples, bool loop) {
  constexpr float kNearZero = 0.02f;    // full scale 1
  constexpr double kMaxOffset = 0.002;  // the mean of all samples, full scale 1
  float peak = 0.0f;
  float largestStep = 0.0f;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) return "renders a sample that is not a number";
    peak = std::max(peak, std::abs(samples[i]));
    if (i > 0) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
  }
  if (peak >= 1.0f)
    return "clips: peak " + std::to_string(peak) +
           " reaches full scale; lower a volume or the gain";
  if (peak <= 0.0f) return "is silent";
  double sum = 0;
  for (const float v : samples) sum += v;
  const double offset = sum / static_cast<double>(samples.size());
  if (std::abs(offset) > kMaxOffset)
    return "carries a DC offset of " + std::to_string(offset) + " (at most " +
           std::to_string(kMaxOffset) + "); balance its voices";
  const float head = samples.front();
  const float tail = samples.back();
  if (!loop) {
    // A sound that starts or stops off zero clicks as it does.
    if (std::abs(head) > kNearZero)
      return "starts with a click (first sample " + std::to_string(head) + "); give it an attack";
    if (std::abs(tail) > kNearZero)
      return "is cut off before its voices fade out (last sample " + std::to_string(tail) +
             "); make it longer";
    return std::nullopt;
  }
  if (std::abs(head) > kNearZero)
    return "loop does not start on a zero crossing (first sample " + std::to_string(head) + ")";
  // The last sample need only be one of its own steps from zero: the seam then continues it.
  const float tailStep = samples.size() > 1 ? std::abs(tail - samples[samples.size() - 2]) : 0.0f;
  if (std::abs(tail) > std::max(kNearZero, 1.5f * tailStep))
    return "loop does not end on a zero crossing (last sample " + std::to_string(tail) + ")";
  if (std::abs(head - tail) > std::max(kNearZero, largestStep)) return "loop seam jumps";
  return std::nullopt;
}

std::optional<float> NoteFrequency(const std::string& name) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
  int semitone = kSemitones[name[0] - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return std::nullopt;
  const int midi = 12 * (name[at] - '0' + 1) + semitone;
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

}  // namespace qm::synth
