// Decodes WAV (PCM 8/16/24/32-bit, float 32-bit) and Ogg Vorbis files, mono or stereo, into
// 16-bit stereo: mono is spread on both channels so every clip plays at the same level.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm::audio::detail {

struct DecodedClip {
  std::vector<std::int16_t> samples;  // interleaved left, right
  int sampleRate = 0;                 // Hz
  int frames = 0;
};

// `error` says what is wrong with the data ("truncated data chunk", ...).
[[nodiscard]] std::optional<DecodedClip> DecodeClip(std::span<const std::uint8_t> bytes,
                                                    std::string* error);

}  // namespace qm::audio::detail
