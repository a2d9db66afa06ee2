/*
 * Tests what a source does with its clip: gain through the mixer groups, restarting, looping,
 * one-shots, pitch and the limit on voices. Sound is pulled from a loopback device, so time moves
 * only as far as a test renders, and lengths and peaks can be checked without waiting. Most tests
 * share a fixture with a Master group and SFX and Music under it. Gain changes need a short
 * stretch of rendering to settle before a level is measured.
 */
#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "platform/audio/audio.h"
#include "platform/core/alloc_counter.h"

namespace qm::audio {
namespace {

using test::Peak;
using test::RenderSeconds;

class SourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the running test keeps the fixture's tests out of each other's
    // files.
    dir = test::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(device.Open(test::LoopbackDef()));
    Mixer& mix = device.Mix();
    // Master has to come first, since AddGroup refuses a group whose parent doesn't exist yet.
    ASSERT_TRUE(mix.AddGroup({.name = "Master", .volumeParameter = "MasterVolume"}));
    ASSERT_TRUE(mix.AddGroup({.name = "SFX", .parent = "Master", .volumeParameter = "SFXVolume"}));
    ASSERT_TRUE(
        mix.AddGroup({.name = "Music", .parent = "Master", .volumeParameter = "MusicVolume"}));
  }

  // Clips in one test need different names, because loading a path again gives the clip already
  // loaded. EXPECT is used since ASSERT can't return from a function with a result; on failure an
  // empty Clip goes back.
  Clip SineClip(const std::string& name, float seconds, float amplitude = 0.25f) {
    std::string error;
    auto clip = device.LoadClip(test::WriteSineWav(dir, name, seconds, amplitude), &error);
    EXPECT_TRUE(clip.has_value()) << error;
    return clip.value_or(Clip{});
  }

  Source MakeSource(Clip clip, const char* group = "SFX") {
    Source source = device.CreateSource();
    source.SetClip(clip);
    source.SetGroup(device.Mix().FindGroup(group));
    return source;
  }

  // The level after gain changes have settled.
  float SettledPeak(float seconds = 0.05f) {
    (void)RenderSeconds(device, 0.02f);
    return Peak(RenderSeconds(device, seconds));
  }

  std::filesystem::path dir;
  AudioDevice device;
};

TEST_F(SourceTest, SoundsAtVolumeTimesItsGroupsGains) {
  struct Case {
    float master;  // dB
    float group;   // dB
    float volume;
    bool routed;
    float expected;  // peak, the clip's own being 0.25
  };
  // Decibels add along the chain and gain is 10^(dB/20): -6 gives 0.501, -6 under -6 gives -12 dB
  // or 0.251, and +6 gives 1.995. At -80 dB the factor is at most 0.0001, far inside the tolerance
  // of 0.01.
  const Case cases[] = {
      {0, 0, 1, true, 0.25f},
      {0, -6, 1, true, 0.25f * 0.501f},
      {-6, -6, 1, true, 0.25f * 0.251f},
      {0, -80, 1, true, 0.0f},
      {-80, 0, 1, true, 0.0f},
      {0, 0, 0.5f, true, 0.125f},
      {6, 0, 1, true, 0.25f * 1.995f},
      {-80, -80, 1, false, 0.25f},  // unrouted: past the mixer
  };
  Source source = MakeSource(SineClip("tone.wav", 1.0f));
  for (const Case& c : cases) {
    ASSERT_TRUE(device.Mix().SetFloat("MasterVolume", c.master));
    ASSERT_TRUE(device.Mix().SetFloat("SFXVolume", c.group));
    source.SetVolume(c.volume);
    source.SetGroup(c.routed ? device.Mix().FindGroup("SFX") : std::nullopt);
    // Play starts the clip over, so each case has a full second of tone and uses only 0.07 s of
    // it.
    source.Play();
    EXPECT_NEAR(SettledPeak(), c.expected, 0.01f) << c.master << " " << c.group << " " << c.volume;
  }
}

TEST_F(SourceTest, MixerParametersByName) {
  Mixer& mix = device.Mix();
  EXPECT_EQ(mix.GetFloat("MusicVolume"), 0.0f);
  EXPECT_TRUE(mix.SetFloat("MusicVolume", -12.5f));
  EXPECT_EQ(mix.GetFloat("MusicVolume"), -12.5f);
  // A value below the floor is accepted but stored as the floor, so the call still returns true.
  EXPECT_TRUE(mix.SetFloat("MusicVolume", -200.0f));
  EXPECT_EQ(mix.GetFloat("MusicVolume"), kSilenceDecibels);
  // NaN is refused and the previous value stays.
  EXPECT_FALSE(mix.SetFloat("MusicVolume", std::nanf("")));
  EXPECT_EQ(mix.GetFloat("MusicVolume"), kSilenceDecibels);
  EXPECT_FALSE(mix.SetFloat("NoSuchVolume", 0.0f));
  EXPECT_EQ(mix.GetFloat("NoSuchVolume"), std::nullopt);
  // A group name can be used once, even with a different parameter.
  EXPECT_FALSE(mix.AddGroup({.name = "SFX", .parent = "Master", .volumeParameter = "Other"}));
  EXPECT_FALSE(
      mix.AddGroup({.name = "Voice", .parent = "Nowhere", .volumeParameter = "VoiceVolume"}));
  // At the floor the gain is taken as silence: the tolerance of 1e-6 is tighter than the 0.0001
  // that -80 dB would give by the formula.
  EXPECT_NEAR(mix.Gain(*mix.FindGroup("Music")), 0.0f, 1e-6f);
}

TEST_F(SourceTest, PlaysFromTheStartUntilTheClipEnds) {
  Source source = MakeSource(SineClip("short.wav", 0.2f));
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  (void)RenderSeconds(device, 0.15f);
  // At 0.3 s in total the sound would be over without the restart; with it 0.05 s remain, and the
  // next 0.1 s runs past the end.
  source.Play();  // restarts: another 0.2 s from here
  (void)RenderSeconds(device, 0.15f);
  EXPECT_TRUE(source.IsPlaying());
  (void)RenderSeconds(device, 0.1f);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourceTest, LoopingSoundKeepsPlaying) {
  Source source = MakeSource(SineClip("loop.wav", 0.1f));
  source.SetLoop(true);
  source.Play();
  (void)RenderSeconds(device, 0.5f);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(Peak(RenderSeconds(device, 0.1f)), 0.25f, 0.01f);
}

TEST_F(SourceTest, OneShotsOverlapWhatPlays) {
  Source source = MakeSource(SineClip("tone.wav", 0.5f));
  source.Play();
  // whole cycles of the 441 Hz tone (100 frames each), so the copies add up in phase
  const float alone = Peak(test::RenderFrames(device, 2000));
  source.PlayOneShot();
  // 2000 frames are 20 whole cycles, so the one-shot starts in step with the main sound and the
  // peaks add: 0.25 + 0.25 = 0.5.
  const float both = Peak(test::RenderFrames(device, 4000));
  EXPECT_NEAR(alone, 0.25f, 0.01f);
  EXPECT_NEAR(both, 0.5f, 0.02f);
  // Stop clears both copies, so the next peak belongs to the scaled one-shot alone: 0.5 times 0.25
  // is 0.125.
  source.Stop();
  source.PlayOneShot(0.5f);
  EXPECT_NEAR(SettledPeak(), 0.125f, 0.01f);
  source.Stop();
  source.PlayOneShot(2.0f);  // a scale above 1 lifts the one-shot
  EXPECT_NEAR(SettledPeak(), 0.5f, 0.02f);
}

TEST_F(SourceTest, StopEndsOneShotsToo) {
  Source source = MakeSource(SineClip("tone.wav", 1.0f));
  source.SetLoop(true);
  source.Play();
  source.PlayOneShot();
  source.PlayOneShot();
  (void)RenderSeconds(device, 0.05f);
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(Peak(RenderSeconds(device, 0.1f)), 0.0f);
}

TEST_F(SourceTest, PitchChangeReachesWhatStillPlays) {
  Source source = MakeSource(SineClip("tone.wav", 0.4f));
  source.PlayOneShot();
  (void)RenderSeconds(device, 0.1f);  // 0.3 s of the clip left
  source.SetPitch(2.0f);              // now 0.15 s
  (void)RenderSeconds(device, 0.17f);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.Pitch(), 2.0f);
}

TEST(Source, VoiceBudgetDropsTheOldestOneShotNeverALoop) {
  const auto dir = test::TempDir("voice_budget");
  AudioDevice device;
  // Three voices make the limit easy to reach, which is why this test opens its own device instead
  // of using the fixture.
  ASSERT_TRUE(device.Open(test::LoopbackDef(3)));
  ASSERT_EQ(device.Voices(), 3);
  std::string error;
  const auto clip = device.LoadClip(test::WriteSineWav(dir, "tone.wav", 1.0f, 0.1f), &error);
  ASSERT_TRUE(clip.has_value()) << error;
  const auto make = [&device, &clip] {
    Source source = device.CreateSource();
    source.SetClip(*clip);
    return source;
  };
  Source loop = make();
  loop.SetLoop(true);
  loop.Play();
  Source first = make();
  Source second = make();
  Source third = make();
  first.PlayOneShot();
  (void)RenderSeconds(device, 0.01f);
  second.PlayOneShot();
  (void)RenderSeconds(device, 0.01f);
  // The loop, first and second hold all three voices. The loop is the oldest sound but is spared,
  // so first gives way.
  third.PlayOneShot();  // one voice too many
  EXPECT_TRUE(loop.IsPlaying());
  EXPECT_FALSE(first.IsPlaying());
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_TRUE(third.IsPlaying());
  // The first of these takes the voice of second; the next takes the oldest one-shot of third
  // itself, which goes on playing through its newer ones.
  third.PlayOneShot();
  third.PlayOneShot();
  EXPECT_TRUE(loop.IsPlaying());
  EXPECT_FALSE(second.IsPlaying());
  EXPECT_TRUE(third.IsPlaying());
}

TEST_F(SourceTest, OneShotAllocatesNothingOnceWarm) {
  Source source = MakeSource(SineClip("tone.wav", 0.05f));
  // The fixture's device has 32 voices, so 40 one-shots go through them all and also take some
  // over.
  for (int i = 0; i < 40; ++i) source.PlayOneShot();  // every voice used once
  const auto before = AllocationCount();
  // Again more one-shots than voices, so taking over a voice must not allocate either, nor may
  // changing pitch.
  for (int i = 0; i < 200; ++i) {
    source.PlayOneShot(0.5f);
    source.SetPitch(1.0f + 0.01f * static_cast<float>(i % 10));
    (void)source.IsPlaying();
  }
  device.Advance(1.0 / 60.0);
  EXPECT_EQ(AllocationCount(), before);
}

}  // namespace
}  // namespace qm::audio
