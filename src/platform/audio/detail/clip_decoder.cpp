/*
 * The first four bytes of the data choose the decoder, not a file name. WAV data is walked chunk
 * by chunk until the first data chunk, which needs a fmt chunk before it; Ogg data is pulled
 * through stb_vorbis in blocks. Both paths hold the result to the same limits on channels, sample
 * rate and length. A failure returns nothing and fills `error` when the caller passed one.
 */
#include "platform/audio/detail/clip_decoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace qm::audio::detail {
namespace {

// This is 86,400,000 frames, and the limit counts frames whatever the clip's rate. Twice that many
// samples still fits an int.
constexpr int kMaxFrames = 30 * 60 * 48000;  // half an hour at 48 kHz: far past any game sound
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t Read32(const std::uint8_t* at) {
  // WAV numbers are little-endian and may sit at odd addresses, so they are built byte by byte: 44
  // AC 00 00 gives 44100. Widening before the shift keeps a top byte of 0x80 or more out of a
  // signed int's sign bit.
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

bool Tag(const std::uint8_t* at, const char* tag) { return std::memcmp(at, tag, 4) == 0; }

// One sample of the given encoding as a 16-bit value.
std::int16_t Sample(const std::uint8_t* at, int bits, bool isFloat) {
  if (isFloat) {
    float v = 0.0f;
    std::memcpy(&v, at, 4);  // little-endian targets
    // NaN and infinity become silence, since clamp would let a NaN through to lround. Clamping
    // comes before scaling, so 1.5 gives 32767 instead of overflowing 16 bits.
    if (!std::isfinite(v)) v = 0.0f;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  }
  switch (bits) {
    case 8:
      // 8-bit WAV samples are unsigned with silence at 128: 0 gives -32768, 128 gives 0 and 255
      // gives 32512.
      return static_cast<std::int16_t>((at[0] - 128) << 8);
    case 16:
      return static_cast<std::int16_t>(Read16(at));
    case 24:
      // Skips the lowest byte and keeps the upper 16 of the 24 bits.
      return static_cast<std::int16_t>(Read16(at + 1));
    default:
      return static_cast<std::int16_t>(Read16(at + 2));  // 32-bit: the high half
  }
}

std::optional<DecodedClip> DecodeWav(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.size() < 12 || !Tag(&bytes[8], "WAVE")) {
    if (error) *error = "RIFF file that is not WAVE";
    return std::nullopt;
  }
  std::uint16_t format = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = Read32(&bytes[at + 4]);
    const std::uint8_t* body = &bytes[at + 8];
    const std::size_t available = bytes.size() - at - 8;
    if (Tag(&bytes[at], "fmt ")) {
      if (size < 16 || available < 16) {
        if (error) *error = "fmt chunk too short";
        return std::nullopt;
      }
      format = Read16(body);
      channels = Read16(body + 2);
      rate = static_cast<int>(Read32(body + 4));
      bits = Read16(body + 14);
      // An extensible header holds the real format code in the first two bytes of its sub-format
      // field, at offset 24, hence the need for 26 bytes.
      if (format == kFormatExtensible && size >= 26 && available >= 26) format = Read16(body + 24);
      haveFormat = true;
    } else if (Tag(&bytes[at], "data")) {
      if (!haveFormat) {
        if (error) *error = "data chunk before the fmt chunk";
        return std::nullopt;
      }
      const bool isFloat = format == kFormatFloat;
      if (!(format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) &&
          !(isFloat && bits == 32)) {
        if (error)
          *error = "unsupported encoding (format " + std::to_string(format) + ", " +
                   std::to_string(bits) + " bits)";
        return std::nullopt;
      }
      if (channels != 1 && channels != 2) {
        if (error) *error = std::to_string(channels) + " channels (mono or stereo only)";
        return std::nullopt;
      }
      if (rate < 8000 || rate > 192000) {
        if (error) *error = "sample rate " + std::to_string(rate) + " Hz out of range";
        return std::nullopt;
      }
      // The declared size is checked against the bytes really left before a sample is read; the
      // copy loop below relies on this and has no bounds check of its own.
      if (size > available) {
        if (error)
          *error = "truncated data chunk (" + std::to_string(available) + " of " +
                   std::to_string(size) + " bytes)";
        return std::nullopt;
      }
      const std::size_t frameBytes =
          static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
      // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
      // frames. The checks above keep frameBytes from being zero.
      const std::size_t frames = size / frameBytes;
      if (frames == 0) {
        if (error) *error = "no samples";
        return std::nullopt;
      }
      if (frames > static_cast<std::size_t>(kMaxFrames)) {
        if (error) *error = "longer than half an hour";
        return std::nullopt;
      }
      DecodedClip clip;
      clip.sampleRate = rate;
      clip.frames = static_cast<int>(frames);
      clip.samples.resize(frames * 2);
      const int step = bits / 8;
      for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = body + f * frameBytes;
        const std::int16_t left = Sample(frame, bits, isFloat);
        const std::int16_t right = channels == 2 ? Sample(frame + step, bits, isFloat) : left;
        clip.samples[2 * f] = left;
        clip.samples[2 * f + 1] = right;
      }
      return clip;
    }
    // RIFF chunks are padded to an even length, and the pad byte is not in the size: a chunk of 5
    // bytes moves on by 8 + 5 + 1 = 14.
    const std::size_t advance = 8 + static_cast<std::size_t>(size) + (size & 1u);
    // Comparing with what is left keeps `at` within the data, so the subtraction here and the one
    // for `available` cannot wrap.
    if (advance > bytes.size() - at) break;
    at += advance;
  }
  if (error) *error = haveFormat ? "no data chunk" : "no fmt chunk";
  return std::nullopt;
}

std::optional<DecodedClip> DecodeOgg(std::span<const std::uint8_t> bytes, std::string* error) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    if (error) *error = "file too large";
    return std::nullopt;
  }
  int vorbisError = 0;
  stb_vorbis* vorbis =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &vorbisError, nullptr);
  if (vorbis == nullptr) {
    if (error)
      *error =
          "not a readable Ogg Vorbis stream (decoder error " + std::to_string(vorbisError) + ")";
    return std::nullopt;
  }
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  DecodedClip clip;
  clip.sampleRate = static_cast<int>(info.sample_rate);
  if (info.channels != 1 && info.channels != 2) {
    stb_vorbis_close(vorbis);
    if (error) *error = std::to_string(info.channels) + " channels (mono or stereo only)";
    return std::nullopt;
  }
  // Room for 2048 stereo frames. Asking for two channels makes the decoder spread mono over both,
  // as DecodeWav does by hand.
  std::int16_t chunk[4096];
  for (;;) {
    // the count is of shorts in the buffer; the result is of frames
    const int frames = stb_vorbis_get_samples_short_interleaved(vorbis, 2, chunk, 4096);
    if (frames <= 0) break;
    clip.samples.insert(clip.samples.end(), chunk, chunk + 2 * frames);
    // Tested after each block, so an overlong stream stops at most one block past the limit
    // instead of being decoded whole.
    if (clip.samples.size() / 2 > static_cast<std::size_t>(kMaxFrames)) {
      stb_vorbis_close(vorbis);
      if (error) *error = "longer than half an hour";
      return std::nullopt;
    }
  }
  // Read before closing, which frees the decoder. It matters only when no frame came out; a stream
  // that breaks off later keeps what was decoded.
  const int streamError = stb_vorbis_get_error(vorbis);
  stb_vorbis_close(vorbis);
  clip.frames = static_cast<int>(clip.samples.size() / 2);
  if (clip.frames == 0) {
    if (error)
      *error = streamError != 0
                   ? "corrupt Ogg Vorbis stream (decoder error " + std::to_string(streamError) + ")"
                   : "no samples";
    return std::nullopt;
  }
  if (clip.sampleRate < 8000 || clip.sampleRate > 192000) {
    if (error) *error = "sample rate " + std::to_string(clip.sampleRate) + " Hz out of range";
    return std::nullopt;
  }
  return clip;
}

}  // namespace

std::optional<DecodedClip> DecodeClip(std::span<const std::uint8_t> bytes, std::string* error) {
  // The size test comes first because Tag reads four bytes unconditionally.
  if (bytes.size() >= 4 && Tag(bytes.data(), "RIFF")) return DecodeWav(bytes, error);
  if (bytes.size() >= 4 && Tag(bytes.data(), "OggS")) return DecodeOgg(bytes, error);
  if (error) *error = "neither a WAV nor an Ogg Vorbis file";
  return std::nullopt;
}

}  // namespace qm::audio::detail
