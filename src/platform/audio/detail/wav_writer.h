// Streams 16-bit stereo PCM into a WAV file; the sizes in the header are set on Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace qm::audio::detail {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Writes to `path` + ".part" until Finish renames it over `path`.
  [[nodiscard]] bool Begin(const std::string& path, int sampleRate, std::string* error);
  [[nodiscard]] bool Append(std::span<const std::int16_t> interleavedStereo);
  [[nodiscard]] bool Finish(std::string* error);
  [[nodiscard]] bool IsOpen() const { return file != nullptr; }

 private:
  std::FILE* file = nullptr;
  std::string finalPath;
  std::string partPath;
  std::uint32_t dataBytes = 0;
  int headerRate = 44100;  // Hz
  bool failed = false;
};

}  // namespace qm::audio::detail
