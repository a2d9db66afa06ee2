/*
 * Streams samples to a ".part" file behind a header whose sizes start at zero, then rewrites that
 * header with the counted bytes and renames the file into place. Begin comes first, then Append as
 * often as needed, then Finish. A short write sets `failed`, which makes later appends return
 * false and makes Finish delete the partial file.
 */
#include "platform/audio/detail/wav_writer.h"

#include <array>

#include "platform/audio/wav_header.h"

namespace qm::audio::detail {
namespace {

std::array<std::uint8_t, 44> Header(int sampleRate, std::uint32_t dataBytes) {
  return WavHeader(WavFormat{.channels = 2, .bitsPerSample = 16, .sampleRate = sampleRate},
                   dataBytes);
}

}  // namespace

// A writer destroyed while still open completes its file, but there is nobody left to receive an
// error.
WavWriter::~WavWriter() {
  if (file != nullptr) {
    std::string ignored;
    (void)Finish(&ignored);
  }
}

bool WavWriter::Begin(const std::string& path, int sampleRate, std::string* error) {
  finalPath = path;
  partPath = path + ".part";
  file = std::fopen(partPath.c_str(), "wb");
  if (file == nullptr) {
    if (error) *error = "cannot write " + partPath;
    return false;
  }
  dataBytes = 0;
  failed = false;
  // The rate sits in the header from the start; Finish fills in the sizes.
  const auto header = Header(sampleRate, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) failed = true;
  headerRate = sampleRate;
  return true;
}

bool WavWriter::Append(std::span<const std::int16_t> interleavedStereo) {
  if (file == nullptr || failed) return false;
  // Samples are written as they lie in memory; every target of the game is little-endian.
  const std::size_t written =
      std::fwrite(interleavedStereo.data(), sizeof(std::int16_t), interleavedStereo.size(), file);
  dataBytes += static_cast<std::uint32_t>(written * sizeof(std::int16_t));
  if (written != interleavedStereo.size()) failed = true;
  return !failed;
}

bool WavWriter::Finish(std::string* error) {
  // With no file open, as after an earlier Finish, this succeeds and does nothing.
  if (file == nullptr) return true;
  const auto header = Header(headerRate, dataBytes);
  bool ok = !failed && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // fclose stands on the left so that it runs even after an earlier failure. It also flushes
  // buffered data, so its result counts.
  ok = std::fclose(file) == 0 && ok;
  file = nullptr;
  if (!ok) {
    if (error) *error = "writing " + partPath + " failed";
    std::remove(partPath.c_str());
    return false;
  }
  if (std::rename(partPath.c_str(), finalPath.c_str()) != 0) {
    if (error) *error = "cannot move " + partPath + " to " + finalPath;
    return false;
  }
  return true;
}

}  // namespace qm::audio::detail
