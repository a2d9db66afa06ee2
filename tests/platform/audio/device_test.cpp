/*
 * Tests the device as a whole: capture to a WAV file, the silent fallback, closing, and several
 * devices side by side. Captured length must follow the time handed to Advance, directly or
 * through the engine's frames, and not the wall clock. A capture is complete at its final path
 * only after the device has gone, so the test reads it back after the device's scope ends. A
 * device that is silent or closed still accepts calls from sources, which then report that nothing
 * plays.
 */
#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace qm::audio {
namespace {

using test::Peak;

struct CapturedWav {
  int channels = 0;
  int sampleRate = 0;
  std::vector<float> samples;  // interleaved
};

// Accepts a single layout, a 44-byte header with the data chunk at byte 36, and gives nullopt for
// anything else. A missing file reads as empty and fails the same way.
std::optional<CapturedWav> ReadCapture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  // The size test comes first, because the comparisons after it read up to byte 39.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[36], "data", 4) != 0)
    return std::nullopt;
  const auto u32 = [&b](std::size_t at) {
    // The top byte is widened to unsigned before the shift, since a byte of 128 or more shifted by
    // 24 doesn't fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
  };
  // The RIFF size leaves out the first 8 bytes and the data size leaves out the 44 of the header.
  // One second of 16-bit stereo has 176400 data bytes and a RIFF size of 176436; sizes not brought
  // up to date when writing ended would fail here.
  if (u32(4) != b.size() - 8 || u32(40) != b.size() - 44) return std::nullopt;
  CapturedWav wav;
  wav.channels = b[22];
  wav.sampleRate = static_cast<int>(u32(24));
  for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
    // The cast to int16 brings back the sign: bytes FF FF are 65535 as an int and -1 as a sample.
    wav.samples.push_back(static_cast<float>(static_cast<std::int16_t>(b[at] | b[at + 1] << 8)) /
                          32767.0f);
  }
  return wav;
}

TEST(AudioDevice, CaptureWritesTheMixInStepWithGameTime) {
  const auto dir = test::TempDir("capture");
  const auto out = dir / "out.wav";
  {
    // The inner scope destroys the device before ReadCapture runs, which is what puts the finished
    // file in place.
    AudioDevice device;
    ASSERT_TRUE(device.Open({.output = AudioOutput::Capture, .capturePath = out.string()}));
    std::string error;
    const auto clip = device.LoadClip(test::WriteSineWav(dir, "tone.wav", 0.5f, 0.4f), &error);
    ASSERT_TRUE(clip.has_value()) << error;
    Source source = device.CreateSource();
    source.SetClip(*clip);
    source.Play();
    // game time decides how much is written: half a second at 60 frames a second, then half at
    // uneven frame times
    for (int i = 0; i < 30; ++i) device.Advance(1.0 / 60.0);
    // Each step of 1/60 s is 735 frames, and 30 of them make 22050.
    EXPECT_EQ(device.CapturedFrames(), 22050);
    // 13 steps of 0.013 and 12 of 0.027 add up to 0.493 s. These steps aren't whole frames (0.013
    // s is 573.3), so fractions must carry over from call to call or the total would fall short.
    for (int i = 0; i < 25; ++i) device.Advance(i % 2 == 0 ? 0.013 : 0.027);
    // The missing 0.007 s, which brings the second half to exactly 0.5 s.
    device.Advance(0.5 - 12 * 0.04 - 0.013);
    EXPECT_EQ(device.CapturedFrames(), 44100);
    EXPECT_FALSE(std::filesystem::exists(out));  // written beside it until finished
  }
  const auto wav = ReadCapture(out);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sampleRate, 44100);
  ASSERT_EQ(wav->samples.size(), 2u * 44100u);
  // Samples are interleaved, hence the factor 2. The windows cover 0.1 to 0.4 s and 0.6 s to the
  // end, keeping clear of the tone's start and of its end at 0.5 s.
  const std::vector<float> during(wav->samples.begin() + 2 * 4410,
                                  wav->samples.begin() + 2 * 17640);
  const std::vector<float> after(wav->samples.begin() + 2 * 26460, wav->samples.end());
  EXPECT_NEAR(Peak(during), 0.4f, 0.01f);
  EXPECT_EQ(Peak(after), 0.0f);
  std::filesystem::remove_all(dir);
}

TEST(AudioDevice, CaptureIntoAnUnwritablePlaceIsAnError) {
  // The log is shared by the whole process, so earlier entries would upset the count below.
  Log::Clear();
  AudioDevice device;
  EXPECT_FALSE(
      device.Open({.output = AudioOutput::Capture, .capturePath = "/nonexistent-folder/out.wav"}));
  // A failed Open leaves the device usable in silent mode.
  EXPECT_EQ(device.Output(), AudioOutput::Silent);
  EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
}

TEST(AudioDevice, SilentDeviceTakesEveryCallQuietly) {
  const auto dir = test::TempDir("silent");
  AudioDevice device;
  ASSERT_TRUE(device.Open({.output = AudioOutput::Silent}));
  ASSERT_TRUE(device.Mix().AddGroup({.name = "Master", .volumeParameter = "MasterVolume"}));
  std::string error;
  const auto clip = device.LoadClip(test::WriteSineWav(dir, "tone.wav", 0.1f), &error);
  ASSERT_TRUE(clip.has_value()) << error;  // files are still read and checked
  EXPECT_FALSE(device.LoadClip((dir / "missing.wav").string(), &error).has_value());
  Source source = device.CreateSource();
  source.SetClip(*clip);
  source.SetGroup(device.Mix().FindGroup("Master"));
  source.Play();
  source.PlayOneShot(0.5f);
  source.SetPitch(1.5f);
  EXPECT_FALSE(source.IsPlaying());
  source.Stop();
  device.Advance(0.1);
  EXPECT_TRUE(device.Mix().SetFloat("MasterVolume", -6.0f));
  // Filled with ones, so a peak of 0 proves that Render wrote silence even though it returns
  // false.
  std::vector<float> out(64, 1.0f);
  EXPECT_FALSE(device.Render(out));
  EXPECT_EQ(Peak(out), 0.0f);
}

TEST(AudioDevice, TwoDevicesMixApart) {
  const auto dir = test::TempDir("two_devices");
  AudioDevice a;
  AudioDevice b;
  ASSERT_TRUE(a.Open(test::LoopbackDef()));
  ASSERT_TRUE(b.Open(test::LoopbackDef()));
  std::string error;
  const auto loud = a.LoadClip(test::WriteSineWav(dir, "loud.wav", 1.0f, 0.4f), &error);
  const auto quiet = b.LoadClip(test::WriteSineWav(dir, "quiet.wav", 1.0f, 0.1f), &error);
  ASSERT_TRUE(loud && quiet) << error;
  Source onA = a.CreateSource();
  onA.SetClip(*loud);
  Source onB = b.CreateSource();
  onB.SetClip(*quiet);
  onA.Play();
  onB.Play();
  EXPECT_NEAR(Peak(test::RenderSeconds(a, 0.05f)), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(test::RenderSeconds(b, 0.05f)), 0.1f, 0.01f);
  b.Close();
  // Closing one device must not stop sources of the other.
  EXPECT_TRUE(onA.IsPlaying());
  onA.PlayOneShot();
  // The one-shot joins a tone already under way at some other point of its cycle, so only a rise
  // above 0.4 is expected, not the full 0.8.
  EXPECT_GT(Peak(test::RenderSeconds(a, 0.05f)), 0.4f);
}

TEST(AudioDevice, SourcesGoQuietWhenTheDeviceCloses) {
  const auto dir = test::TempDir("close");
  AudioDevice device;
  ASSERT_TRUE(device.Open(test::LoopbackDef()));
  std::string error;
  const auto clip = device.LoadClip(test::WriteSineWav(dir, "tone.wav", 1.0f), &error);
  ASSERT_TRUE(clip.has_value()) << error;
  Source source = device.CreateSource();
  source.SetClip(*clip);
  source.Play();
  device.Close();
  EXPECT_FALSE(source.IsPlaying());
  // The source outlives the device's open state; starting it now must do nothing.
  source.Play();
  source.PlayOneShot();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(device.Output(), AudioOutput::Silent);
}

}  // namespace
}  // namespace qm::audio

namespace qm::audio {
namespace {

TEST(AudioService, CaptureFollowsTheEngineFrames) {
  const auto dir = test::TempDir("service");
  Engine engine;
  auto& audio = engine.AddService<AudioService>(
      engine,
      AudioDeviceDef{.output = AudioOutput::Capture, .capturePath = (dir / "run.wav").string()});
  ASSERT_TRUE(audio.Opened());
  // The test never calls Advance itself: the service has to do so from the engine's frames, 90
  // times 735 frames being 66150.
  for (int i = 0; i < 90; ++i) engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(audio.Device().CapturedFrames(), 66150);  // 1.5 s
}

}  // namespace
}  // namespace qm::audio
