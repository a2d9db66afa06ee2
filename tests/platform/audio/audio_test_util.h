// Helpers of the audio tests: small WAV fixtures written on the fly, and measurements of what
// the loopback device mixes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/wav_header.h"

namespace qm::audio::test {

// A fresh folder per test under the system's temporary folder.
inline std::filesystem::path TempDir(const std::string& name) {
  // the process id keeps two runs of the same test apart
  const auto dir = std::filesystem::temp_directory_path() /
                   ("qm_audio_" + name + "_" + std::to_string(::getpid()));
  // The process id can come round again, so leftovers of an earlier run are cleared first;
  // remove_all accepts a path that doesn't exist.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Passing {} gives 16-bit mono at 44100 Hz. Keep bits at 32 when isFloat is set: float samples are
// written as 4 bytes whatever bits says, while the data size in the header is worked out from
// bits.
struct WavSpec {
  int channels = 1;
  int bits = 16;  // 8, 16, 24 or 32 (PCM), or 32 with isFloat
  bool isFloat = false;
  int sampleRate = 44100;  // Hz
};

// Raw WAV bytes for samples in -1..1 (one value a frame, copied to every channel).
inline std::vector<std::uint8_t> WavBytes(const std::vector<float>& frames, const WavSpec& spec) {
  std::vector<std::uint8_t> out;
  // Appends the low bytes of v in little-endian order, as WAV wants: 0x1234 with 2 bytes goes out
  // as 34 12.
  const auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const int sampleBytes = spec.bits / 8;
  const auto dataBytes = static_cast<std::uint32_t>(
      frames.size() * static_cast<std::size_t>(spec.channels * sampleBytes));
  const auto header = audio::WavHeader(audio::WavFormat{.channels = spec.channels,
                                                        .bitsPerSample = spec.bits,
                                                        .isFloat = spec.isFloat,
                                                        .sampleRate = spec.sampleRate},
                                       dataBytes);
  out.assign(header.begin(), header.end());
  for (float f : frames) {
    for (int c = 0; c < spec.channels; ++c) {
      if (spec.isFloat) {
        std::uint32_t bitsOf = 0;
        std::memcpy(&bitsOf, &f, 4);
        put(bitsOf, 4);
      } else if (spec.bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128: 0.5 becomes 64 + 128 = 192, and -1
        // becomes 1.
        put(static_cast<std::uint32_t>(std::lround(f * 127.0f) + 128), 1);
      } else {
        // The scale is the largest positive value of the width, 32767 for 16 bits. Going through
        // int32 keeps negative samples in two's complement, so put can take the low bytes: -1 at
        // 24 bits goes out as 01 00 80.
        const double scale = std::ldexp(1.0, spec.bits - 1) - 1.0;
        put(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f * scale))),
            sampleBytes);
      }
    }
  }
  return out;
}

// At 441 Hz and 44100 frames a second a cycle is exactly 100 frames and its crest falls on frame
// 25, so the measured peak equals the amplitude.
inline std::vector<float> Sine(float freq, float seconds, float amplitude, int rate = 44100) {
  std::vector<float> s(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = amplitude * static_cast<float>(
                           std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
  }
  return s;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream closes at the end of the statement, so the file can be read as soon as
  // this returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::string WriteSineWav(const std::filesystem::path& dir, const std::string& name,
                                float seconds, float amplitude = 0.5f, float freq = 441.0f) {
  const auto path = dir / name;
  WriteFile(path, WavBytes(Sine(freq, seconds, amplitude), {}));
  return path.string();
}

// Stereo floats of `seconds` of the loopback mix.
inline std::vector<float> RenderSeconds(AudioDevice& device, float seconds) {
  // The frame count is cut to a whole number before doubling, so the buffer always ends on a
  // complete stereo frame.
  std::vector<float> out(
      2 * static_cast<std::size_t>(seconds * static_cast<float>(device.SampleRate())));
  (void)device.Render(out);
  return out;
}

// An exact frame count lets a test stop on a cycle boundary, which a length in seconds can miss by
// rounding.
inline std::vector<float> RenderFrames(AudioDevice& device, int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  (void)device.Render(out);
  return out;
}

// Largest magnitude over both channels together; an empty buffer gives 0.
inline float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

inline AudioDeviceDef LoopbackDef(int voices = 32) {
  return {.output = AudioOutput::Loopback, .voices = voices};
}

}  // namespace qm::audio::test
