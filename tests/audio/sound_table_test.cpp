/*
 * Checks the game's sound table and the files behind it. The names, loop flags and mixer group
 * strings are compared with fixed lists; the sounds themselves are loaded through
 * ConfigureAudioManager and judged by the samples they render: audible, no click at a loop's seam,
 * loud enough over the music. The last test records the theme to a WAV file and reads the bytes
 * back.
 */
#include "content/sound_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "../platform/audio/audio_test_util.h"
#include "audio/audio_manager.h"
#include "audio/mixer_group_extensions.h"
#include "platform/store/store.h"

namespace qm {
namespace {

// The environment variable wins over the path set at build time, so the tests can run against
// another asset directory without a rebuild.
std::filesystem::path AssetDir() {
  const char* dir = std::getenv("QM_ASSET_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(QM_ASSET_DIR_DEFAULT);
}

TEST(MixerGroupExtensions, GetStringIsTheParameterAndStoreKey) {
  struct Case {
    MixerGroup group;
    const char* text;
    const char* name;
  };
  // The rows stand in the order of the enum's values, 0 to 3, because the last check in the loop
  // takes a row's position as its expected value.
  const Case cases[] = {{MixerGroup::Master, "MasterVolume", "Master"},
                        {MixerGroup::SFX, "SFXVolume", "SFX"},
                        {MixerGroup::Music, "MusicVolume", "Music"},
                        {MixerGroup::Interface, "InterfaceVolume", "Interface"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MixerGroupExtensions::GetString(c.group), c.text);
    EXPECT_EQ(MixerGroupName(c.group), c.name);
    EXPECT_EQ(static_cast<int>(c.group), static_cast<int>(&c - cases));
  }
}

TEST(SoundTable, HoldsEveryNameTheGamePlays) {
  const std::set<std::string_view> expected = {"Theme",
                                               "MenuClick",
                                               "MenuMove",
                                               "Error",
                                               "WaterdropCollect",
                                               "Countdown",
                                               "100Points",
                                               "500Points",
                                               "1000Points",
                                               "10000Points",
                                               "Win",
                                               "GameOver",
                                               "Roll",
                                               "Jump",
                                               "Landing1",
                                               "Landing2",
                                               "TeleportActivation",
                                               "TeleportationActive",
                                               "TeleportationEnd",
                                               "Hyperspeed",
                                               "PowerBarUp"};
  std::set<std::string_view> names;
  for (const auto& row : content::SoundTable()) {
    // A set would quietly swallow a repeated name, so the result of insert is checked as well. The
    // comparison at the end then catches both missing and additional names.
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    EXPECT_EQ(row.loop,
              row.name == "Theme" || row.name == "Roll" || row.name == "TeleportationActive")
        << row.name;
  }
  EXPECT_EQ(names, expected);
}

// Adds no audio service itself. Each test does that before it builds the manager, and the capture
// test uses an engine of its own with a different output.
class GameSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    engine.AddService<SettingsStore>();
  }

  AudioManager& BuildManager() {
    Engine::Batch batch(engine);
    auto& m = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    content::ConfigureAudioManager(m, engine, AssetDir());
    return m;
  }

  Engine engine;
};

TEST_F(GameSounds, EverySoundLoadsAndPlays) {
  auto& audio = engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
  AudioManager& m = BuildManager();
  // A missing file or group shows up in the log during the build, so this is checked before
  // anything is played.
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
  // Each sound is stopped before the next one starts, so a silent row cannot pass on the sound of
  // the row before it.
  for (const auto& row : content::SoundTable()) {
    m.Play(row.name);
    std::vector<float> out = audio::test::RenderSeconds(audio.Device(), 0.06f);
    EXPECT_GT(audio::test::Peak(out), 0.02f) << row.name;
    m.Stop(row.name);
  }
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
}

// The seam of a looping sound, heard through the mixer: no jump there larger than the
// sound's own largest step.
TEST_F(GameSounds, LoopsPlayOnWithoutAClick) {
  auto& audio = engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
  AudioManager& m = BuildManager();
  for (const char* name : {"Theme", "Roll", "TeleportationActive"}) {
    const Sound* sound = nullptr;
    for (const Sound& s : m.sounds) {
      if (s.name == name) sound = &s;
    }
    ASSERT_NE(sound, nullptr);
    const int frames = sound->clip.Frames();
    m.Play(name);
    // Rendering stops 200 frames short of the clip's end, and the next 400 frames then hold the
    // seam in their middle.
    std::vector<float> first = audio::test::RenderFrames(audio.Device(), frames - 200);
    std::vector<float> seam = audio::test::RenderFrames(audio.Device(), 400);
    float largestStep = 0.0f;
    // The samples are interleaved stereo, so a step of two compares neighbouring samples of the
    // left channel.
    for (std::size_t i = 2; i < first.size(); i += 2)
      largestStep = std::max(largestStep, std::abs(first[i] - first[i - 2]));
    float seamStep = 0.0f;
    for (std::size_t i = 2; i < seam.size(); i += 2)
      seamStep = std::max(seamStep, std::abs(seam[i] - seam[i - 2]));
    // Guards the next check: a silent sound has no steps at all and would pass as free of clicks.
    EXPECT_GT(largestStep, 0.0f) << name;
    // The floor of 0.02 keeps a very quiet or smooth loop from failing over a step too small to
    // matter.
    EXPECT_LE(seamStep, std::max(0.02f, largestStep)) << name;
    EXPECT_TRUE(sound->source.IsPlaying()) << name;  // past its end, a loop plays on
    m.Stop(name);
  }
}

// A sound's level through the mixer: the RMS of its sounding part, in decibels of full scale.
// The loudness of 50 ms windows is taken and every window within 20 dB of the loudest counts,
// so a short effect is not measured against its own silence nor a loop against its rests.
double GatedLevelDb(const std::vector<float>& stereo) {
  // 2205 frames are 50 ms at 44,100 a second, doubled for two channels. A last piece shorter than
  // a window is dropped.
  constexpr std::size_t kWindow = 2 * 2205;  // 50 ms of stereo samples
  std::vector<double> energies;
  for (std::size_t at = 0; at + kWindow <= stereo.size(); at += kWindow) {
    double e = 0.0;
    // The mean square of a window. A sine of peak 0.25 gives 0.03125, which comes out at about -15
    // dB.
    for (std::size_t i = at; i < at + kWindow; ++i) e += double(stereo[i]) * stereo[i];
    energies.push_back(e / kWindow);
  }
  const double loudest =
      energies.empty() ? 0.0 : *std::max_element(energies.begin(), energies.end());
  double sum = 0.0;
  int counted = 0;
  for (double e : energies) {
    // These are energies, so a hundredth is 20 dB. With pure silence the loudest is 0 and each
    // window counts.
    if (e >= loudest * 0.01) {  // within 20 dB
      sum += e;
      ++counted;
    }
  }
  // The tiny term keeps log10 away from zero and puts silence at -200 dB, the same value returned
  // when the input is shorter than one window.
  return counted ? 10.0 * std::log10(sum / counted + 1e-20) : -200.0;
}

// Every effect, played as the game plays it, stands at least 6 dB above the theme it is heard
// over; the power-loss cue at its loudest (volume x2) over the theme does not reach full scale.
TEST_F(GameSounds, EveryEffectStandsSixDecibelsAboveTheMusicAndThePowerLossCueDoesNotClip) {
  auto& audio = engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
  AudioManager& m = BuildManager();
  m.Play("Theme");
  // The theme is measured alone and stopped again, so the effects below are not measured on top of
  // it.
  const double music = GatedLevelDb(audio::test::RenderSeconds(audio.Device(), 8.0f));
  m.Stop("Theme");
  for (const Sound& s : m.sounds) {
    if (s.name == "Theme") continue;
    m.Play(s.name);
    // The additional 0.05 s makes sure a clip's end falls into a full window: 0.12 s alone gives
    // two windows and loses the last 0.02 s, while 0.17 s gives three and covers it all. A loop
    // has no end to wait for, so 2 s are taken.
    const float seconds = s.loop ? 2.0f : s.clip.Length() + 0.05f;
    const double level = GatedLevelDb(audio::test::RenderSeconds(audio.Device(), seconds));
    m.Stop(s.name);
    EXPECT_GE(level - music, 6.0) << s.name << " at " << level << " dB, the music at " << music;
  }
  m.Play("Theme");
  (void)audio::test::RenderSeconds(audio.Device(), 1.0f);
  m.PlayOneSHot("PowerBarUp", 1.5f, 2.0f);  // power spent with the stack at 0
  const std::vector<float> cue = audio::test::RenderSeconds(audio.Device(), 1.0f);
  // Strictly below 1, so output held at full scale fails too.
  EXPECT_LT(audio::test::Peak(cue), 1.0f);
}

TEST_F(GameSounds, HeadlessCaptureHoldsTenSecondsOfTheme) {
  const auto dir = audio::test::TempDir("theme_capture");
  const auto file = dir / "out.wav";
  {
    // The engine lives in an inner scope, so it and its audio service are gone before the file is
    // opened for reading.
    Engine run;
    run.AddService<SettingsStore>();
    run.AddService<audio::AudioService>(
        run,
        audio::AudioDeviceDef{.output = audio::AudioOutput::Capture, .capturePath = file.string()});
    {
      Engine::Batch batch(run);
      auto& m = run.CreateObject("AudioManager").AddComponent<AudioManager>();
      content::ConfigureAudioManager(m, run, AssetDir());
    }
    // 600 frames of 1/60 s make ten seconds, which is 441,000 audio frames of 4 bytes each. With
    // the 44-byte header the file has 1,764,044 bytes.
    for (int i = 0; i < 600; ++i) run.RunFrame(1.0f / 60.0f);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 441000u * 4u);  // ten seconds, 16-bit stereo
  double energy = 0.0;
  float largestStep = 0.0f;
  float previous = 0.0f;
  for (std::size_t at = 44; at + 3 < bytes.size(); at += 4) {
    // Puts the left sample together from its low and high byte. The casts to unsigned come first,
    // because a negative char would spread its sign over the upper bits: FF 7F has to read as
    // 32767, which becomes 1.0.
    const auto left = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                                static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    const float v = static_cast<float>(left) / 32767.0f;
    energy += static_cast<double>(v) * v;
    // The value before the first sample is 0, so a capture that begins with a jump counts as a
    // click.
    largestStep = std::max(largestStep, std::abs(v - previous));
    previous = v;
  }
  const double rms = std::sqrt(energy / 441000.0);
  // A level of -32 dB is an RMS of about 0.025; the bound of 0.015, about -36.5 dB, leaves some
  // room below it.
  EXPECT_GT(rms, 0.015);          // music (a bed at about -32 dB), not silence
  EXPECT_LT(largestStep, 0.25f);  // and no clicks
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qm
