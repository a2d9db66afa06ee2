// The 44-byte header of a plain WAV file (RIFF, one fmt chunk, one data chunk), little-endian.
// The one writer of it: the capture of the mixed sound, the sound synthesiser and the tests'
// fixtures. Header-only, so the asset tool needs nothing else of the audio module.
#pragma once

#include <array>
#include <cstdint>

namespace qm::audio {

struct WavFormat {
  int channels = 2;
  int bitsPerSample = 16;
  bool isFloat = false;    // IEEE float samples (format 3) instead of PCM (format 1)
  int sampleRate = 44100;  // Hz
};

inline std::array<std::uint8_t, 44> WavHeader(const WavFormat& format, std::uint32_t dataBytes) {
  std::array<std::uint8_t, 44> h{};
  const auto put = [&h](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
    }
  };
  const auto tag = [&h](std::size_t at, const char* text) {
    for (int i = 0; i < 4; ++i) {
      h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text[i]);
    }
  };
  const auto channels = static_cast<std::uint32_t>(format.channels);
  const auto rate = static_cast<std::uint32_t>(format.sampleRate);
  const auto blockBytes = channels * static_cast<std::uint32_t>(format.bitsPerSample / 8);
  tag(0, "RIFF");
  put(4, 36 + dataBytes, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put(16, 16, 4);
  put(20, format.isFloat ? 3 : 1, 2);
  put(22, channels, 2);
  put(24, rate, 4);
  put(28, rate * blockBytes, 4);
  put(32, blockBytes, 2);
  put(34, static_cast<std::uint32_t>(format.bitsPerSample), 2);
  tag(36, "data");
  put(40, dataBytes, 4);
  return h;
}

}  // namespace qm::audio
