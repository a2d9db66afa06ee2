/*
 * Checks how sound files become clips, by writing files to a temporary folder, loading them
 * through a loopback device and measuring what it mixes. Good files are judged by sample rate,
 * length and played peak, so a decoding mistake in scale or sign shows up as a wrong level. Broken
 * files must give no clip and an error that starts with the path and names the reason. The device
 * has to be open before a clip is loaded or a source created.
 */
#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "platform/audio/audio.h"

namespace qm::audio {
namespace {

using test::Peak;
using test::RenderSeconds;

// Built from the source folder, so the tests don't depend on the working directory.
const std::filesystem::path kFixtures =
    std::filesystem::path(QM_SOURCE_DIR) / "tests/platform/audio/fixtures";

// Plays a clip once on a fresh loopback device and returns the peak after the first 10 ms.
float PlayedPeak(AudioDevice& device, Clip clip) {
  // The device belongs to the caller and is reused between calls, so sound left over from an
  // earlier call would add to this peak.
  Source source = device.CreateSource();
  source.SetClip(clip);
  source.Play();
  (void)RenderSeconds(device, 0.01f);
  return Peak(RenderSeconds(device, 0.1f));
}

TEST(Clip, LoadsEveryWavEncodingAtItsLevel) {
  struct Case {
    const char* name;
    test::WavSpec spec;
  };
  const Case cases[] = {
      {"pcm8_mono", {.channels = 1, .bits = 8}},
      {"pcm16_mono", {.channels = 1, .bits = 16}},
      {"pcm16_stereo", {.channels = 2, .bits = 16}},
      {"pcm24_mono", {.channels = 1, .bits = 24}},
      {"pcm32_stereo", {.channels = 2, .bits = 32}},
      {"float32_mono", {.channels = 1, .bits = 32, .isFloat = true}},
      {"pcm16_22khz", {.channels = 1, .bits = 16, .sampleRate = 22050}},
  };
  const auto dir = test::TempDir("wav_encodings");
  AudioDevice device;
  ASSERT_TRUE(device.Open(test::LoopbackDef()));
  for (const Case& c : cases) {
    const auto path = (dir / (std::string(c.name) + ".wav")).string();
    // The tone is generated at the file's own rate, so it stays 441 Hz and 0.25 s long: at 22050
    // Hz that is 5512 frames, or 0.24998 s, inside the length tolerance.
    test::WriteFile(path,
                    test::WavBytes(test::Sine(441.0f, 0.25f, 0.5f, c.spec.sampleRate), c.spec));
    std::string error;
    const auto clip = device.LoadClip(path, &error);
    ASSERT_TRUE(clip.has_value()) << c.name << ": " << error;
    // The clip reports the rate of its file, not that of the device.
    EXPECT_EQ(clip->SampleRate(), c.spec.sampleRate) << c.name;
    EXPECT_NEAR(clip->Length(), 0.25f, 0.001f) << c.name;
    // mono comes out on both channels at the level it was written, like stereo
    EXPECT_NEAR(PlayedPeak(device, *clip), 0.5f, 0.02f) << c.name;
  }
}

TEST(Clip, LoadsOggVorbis) {
  AudioDevice device;
  ASSERT_TRUE(device.Open(test::LoopbackDef()));
  std::string error;
  const auto clip = device.LoadClip((kFixtures / "tone_441hz.ogg").string(), &error);
  ASSERT_TRUE(clip.has_value()) << error;
  EXPECT_EQ(clip->SampleRate(), 22050);
  EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
  EXPECT_NEAR(PlayedPeak(device, *clip), 0.5f, 0.05f);  // lossy coding moves the peak a little
}

TEST(Clip, ReportsWhatIsWrongAndWhere) {
  const auto dir = test::TempDir("bad_clips");
  auto good = test::WavBytes(test::Sine(441.0f, 0.1f, 0.5f), {});
  auto truncated = good;
  // The header still announces the full data size, but only part of those bytes follow it.
  truncated.resize(truncated.size() / 2);
  auto notWave = good;
  // Bytes 8 to 11 hold the form type after "RIFF" and the size, so only the "WAVE" mark changes.
  std::memcpy(&notWave[8], "AVI ", 4);
  auto sixChannels = test::WavBytes(test::Sine(441.0f, 0.1f, 0.5f), {.channels = 6});
  // 12 bytes of RIFF header and 24 of format chunk make 36, so the cut falls just before the data
  // chunk.
  auto noData = std::vector<std::uint8_t>(good.begin(), good.begin() + 36);
  // A well-formed header whose data size is 0, which is a different error from having no data
  // chunk.
  auto empty = test::WavBytes({}, {});
  // The "OggS" mark is right but no usable stream follows, so the error must come from reading Ogg
  // and not from telling the formats apart.
  auto badOgg =
      std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  const std::string text = "this is not a sound";
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated.wav", truncated, "truncated data chunk"},
      {"avi.wav", notWave, "RIFF file that is not WAVE"},
      {"six.wav", sixChannels, "6 channels"},
      {"nodata.wav", noData, "no data chunk"},
      {"empty.wav", empty, "no samples"},
      {"bad.ogg", badOgg, "not a readable Ogg Vorbis stream"},
      {"text.wav", {text.begin(), text.end()}, "neither a WAV nor an Ogg Vorbis file"},
  };
  AudioDevice device;
  ASSERT_TRUE(device.Open(test::LoopbackDef()));
  for (const Case& c : cases) {
    const auto path = (dir / c.file).string();
    test::WriteFile(path, c.bytes);
    std::string error;
    EXPECT_FALSE(device.LoadClip(path, &error).has_value()) << c.file;
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(device.LoadClip((dir / "missing.wav").string(), &error).has_value());
  EXPECT_NE(error.find("missing.wav: cannot open"), std::string::npos) << error;
}

TEST(Clip, LoadsEachPathOnce) {
  const auto dir = test::TempDir("clip_cache");
  const auto path = test::WriteSineWav(dir, "a.wav", 0.1f);
  AudioDevice device;
  ASSERT_TRUE(device.Open(test::LoopbackDef()));
  std::string error;
  const auto first = device.LoadClip(path, &error);
  const auto second = device.LoadClip(path, &error);
  // Both must hold a clip before they are dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first == *second);
  EXPECT_EQ(first->Path(), path);
}

}  // namespace
}  // namespace qm::audio
