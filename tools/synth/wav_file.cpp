/*
 * Converts float samples to 16-bit integers behind a WAV header, and puts the file in place only
 * once it is fully written.
 */
#include "synth/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "platform/audio/wav_header.h"

namespace qm::synth {
namespace {

// WAV stores the low byte first, so 0x1234 goes out as 34 12 whatever the host's byte order.
void Put16(std::ofstream& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(bytes, 2);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate,
              std::string* error) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      if (error) *error = path + ": cannot write";
      return false;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto header = audio::WavHeader(
        audio::WavFormat{.channels = 1, .bitsPerSample = 16, .sampleRate = sampleRate}, dataBytes);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    for (float s : samples) {
      // The clamp keeps the result within -32767..32767, so the narrowing below cannot wrap; 0.5
      // becomes 16384.
      const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
      Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    // Forces buffered bytes out, so a full disk shows up before the rename.
    if (!out.flush()) {
      if (error) *error = path + ": write failed";
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = path + ": cannot replace the old file";
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace qm::synth
