/*
 * Plays named sounds through an AudioManager over a real mixer on a loopback device and judges the
 * result by the rendered samples, the state of a row's source and the warnings logged. The fixture
 * sets up the store, the audio service and the mixer groups first, then a test builds a manager
 * whose tables are filled before it loads them. Playing time is counted in rendered seconds, so a
 * test moves a clip forward by rendering and throwing the samples away. Engine frames are run just
 * where start-up or a scene change matters.
 */
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../platform/audio/audio_test_util.h"
#include "audio/mixer_group_extensions.h"
#include "content/sound_table.h"
#include "platform/store/store.h"

namespace qm {
namespace {

using audio::test::Peak;
using audio::test::RenderFrames;
using audio::test::RenderSeconds;

// Counts warnings whose whole message equals the text, so a message with anything added is not
// counted. SetUp clears the log, which limits the count to the current test.
size_t WarningsOf(std::string_view text) {
  const auto records = Log::Records();
  return static_cast<size_t>(std::count_if(
      records.begin(), records.end(),
      [text](const LogRecord& r) { return r.level == LogLevel::Warning && r.message == text; }));
}

// Holds the engine and borrowed pointers to its services. Members are destroyed in reverse order,
// so the clips and the pointers go before the engine does.
class AudioManagerTest : public ::testing::Test {
 protected:
  // The order matters: the log is cleared before anything can warn, the mixer needs the open
  // device, and the groups must exist before Configure looks them up with FindGroup. The directory
  // carries the test's name, so two tests do not write the same WAV files.
  void SetUp() override {
    Log::Clear();
    dir = audio::test::TempDir(std::string("manager_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    store = &engine.AddService<SettingsStore>();
    service = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    ASSERT_TRUE(service->Opened());
    content::BuildGameMixer(service->Device().Mix());
    tone = Clip("tone.wav", 0.5f);
    longTone = Clip("long.wav", 1.0f);
  }

  // Writes a sine WAV of peak 0.25 and loads it back. A failed load is reported without ending the
  // test, and value_or then hands on a default Clip instead of reading an empty optional.
  audio::Clip Clip(const std::string& name, float seconds) {
    std::string error;
    auto clip = device().LoadClip(audio::test::WriteSineWav(dir, name, seconds, 0.25f), &error);
    EXPECT_TRUE(clip.has_value()) << error;
    return clip.value_or(audio::Clip{});
  }

  // Builds a table row; the overload further down, which takes a manager and an index, reads one
  // back.
  static Sound Row(std::string name, audio::Clip clip, MixerGroup group, float volume = 1.0f,
                   bool loop = false) {
    Sound s;
    s.name = std::move(name);
    s.clip = clip;
    s.newMixerGroup = group;
    s.volume = volume;
    s.loop = loop;
    return s;
  }

  // The manager of these tests: routes Master, SFX and Music (not Interface).
  void Configure(AudioManager& m) {
    m.mixer = &device().Mix();
    // Interface gets no entry here, which is what sends the "Stray" row down the unknown-group
    // path.
    for (MixerGroup g : {MixerGroup::Master, MixerGroup::SFX, MixerGroup::Music}) {
      m.mixerGroups.push_back({g, device().Mix().FindGroup(MixerGroupName(g))});
    }
    // The order fixes the indexes the tests pass to Row: 0 Theme, 1 Jump, 2 NoClip, 3 Stray, 4 the
    // second Jump. A new row belongs at the end.
    m.sounds.push_back(Row("Theme", longTone, MixerGroup::Music, 1.0f, true));
    m.sounds.push_back(Row("Jump", tone, MixerGroup::SFX));
    m.sounds.push_back(Row("NoClip", audio::Clip{}, MixerGroup::SFX));
    m.sounds.push_back(Row("Stray", longTone, MixerGroup::Interface, 0.3f, true));
    m.sounds.push_back(Row("Jump", longTone, MixerGroup::SFX));
  }

  // The batch stays open until configure has filled the tables. Tests read load warnings about
  // those rows straight after Build, before any frame, so the manager has to take the tables in
  // when the batch closes and not when the component is added.
  AudioManager& Build(const std::function<void(AudioManager&)>& configure) {
    Engine::Batch batch(engine);
    auto& m = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    configure(m);
    return m;
  }

  AudioManager& Build() {
    return Build([this](AudioManager& m) { Configure(m); });
  }

  audio::AudioDevice& device() { return service->Device(); }
  static Sound& Row(AudioManager& m, size_t index) { return m.sounds[index]; }

  Engine engine;
  SettingsStore* store = nullptr;
  audio::AudioService* service = nullptr;
  std::filesystem::path dir;
  audio::Clip tone;      // 0.5 s, 441 Hz, peak 0.25
  audio::Clip longTone;  // the same, 1 s
};

// The clip lasts 0.5 s and 0.45 s are rendered before the first check. Had the second Play sped it
// up, the remaining 0.3 s would have run out in 0.15 s; had it restarted the clip at pitch 1, the
// sound would still be playing at the last check.
TEST_F(AudioManagerTest, PlayWhilePlayingDoesNothingAndKeepsThePitch) {
  AudioManager& m = Build();
  m.Play("Jump", 1.0f);
  (void)RenderSeconds(device(), 0.2f);
  m.Play("Jump", 2.0f);
  EXPECT_EQ(Row(m, 1).source.Pitch(), 1.0f);
  (void)RenderSeconds(device(), 0.25f);  // neither restarted nor sped up: 0.05 s left
  EXPECT_TRUE(Row(m, 1).source.IsPlaying());
  (void)RenderSeconds(device(), 0.1f);
  EXPECT_FALSE(Row(m, 1).source.IsPlaying());
  m.Play("Jump", 2.0f);  // not playing now: takes the pitch
  EXPECT_EQ(Row(m, 1).source.Pitch(), 2.0f);
}

TEST_F(AudioManagerTest, PlayOneSHotOverlapsAndIsLouderWhileBothSound) {
  AudioManager& m = Build();
  m.Play("Jump");
  // whole cycles of the 441 Hz tone, so the two copies add in phase
  const float alone = Peak(RenderFrames(device(), 2000));
  m.PlayOneSHot("Jump");
  const float both = Peak(RenderFrames(device(), 4000));
  EXPECT_NEAR(alone, 0.25f, 0.01f);
  EXPECT_NEAR(both, 0.5f, 0.02f);
  m.Stop("Jump");
  m.PlayOneSHot("Jump", 1.0f, 0.5f);
  (void)RenderSeconds(device(), 0.02f);
  EXPECT_NEAR(Peak(RenderSeconds(device(), 0.05f)), 0.125f, 0.01f);
}

// After 0.1 s the first copy has 0.4 s of clip left, which is 0.2 s at pitch 2. If it had kept
// pitch 1 it would outlast the 0.27 s rendered here.
TEST_F(AudioManagerTest, PlayOneSHotPitchReachesWhatStillPlays) {
  AudioManager& m = Build();
  m.Play("Jump");
  (void)RenderSeconds(device(), 0.1f);
  m.PlayOneSHot("Jump", 2.0f);  // the first copy has 0.2 s left now, the one-shot 0.25 s
  EXPECT_EQ(Row(m, 1).source.Pitch(), 2.0f);
  (void)RenderSeconds(device(), 0.27f);
  EXPECT_FALSE(Row(m, 1).source.IsPlaying());
}

// Three copies overlap when Stop is called; even the one at pitch 1.2 would last about 0.42 s. The
// peak is compared with exactly zero, so a fade-out tail would fail as well.
TEST_F(AudioManagerTest, StopSilencesOneShotsToo) {
  AudioManager& m = Build();
  m.Play("Jump");
  m.PlayOneSHot("Jump");
  m.PlayOneSHot("Jump", 1.2f);
  (void)RenderSeconds(device(), 0.05f);
  m.Stop("Jump");
  EXPECT_FALSE(Row(m, 1).source.IsPlaying());
  EXPECT_EQ(Peak(RenderSeconds(device(), 0.05f)), 0.0f);
}

TEST_F(AudioManagerTest, GroupVolumeScalesItsSounds) {
  struct Case {
    const char* parameter;
    float decibels;
    float factor;  // of the sound's own level
  };
  // The factors are rounded: -6 dB is about 0.501 and -80 dB is 0.0001, both well inside the 0.01
  // tolerance once multiplied by the tone's 0.25.
  const Case cases[] = {
      {"SFXVolume", 0.0f, 1.0f},     {"SFXVolume", -6.0f, 0.5f},    {"SFXVolume", -80.0f, 0.0f},
      {"MasterVolume", -6.0f, 0.5f}, {"MusicVolume", -80.0f, 1.0f},  // another group: no effect
  };
  AudioManager& m = Build();
  for (const Case& c : cases) {
    // The mixer keeps its levels between cases, so each case starts from 0 dB everywhere.
    // Otherwise SFX at -80 dB would still mute the MasterVolume case that follows it.
    for (const char* p : {"MasterVolume", "SFXVolume", "MusicVolume"})
      m.UpdateMixerGroupVolume(p, 0.0f);
    m.UpdateMixerGroupVolume(c.parameter, c.decibels);
    EXPECT_EQ(device().Mix().GetFloat(c.parameter), c.decibels);
    // Play ignores a sound that is already playing, so the copy from the case before is stopped to
    // start the clip afresh.
    m.Stop("Jump");
    m.Play("Jump");
    (void)RenderSeconds(device(), 0.02f);
    EXPECT_NEAR(Peak(RenderSeconds(device(), 0.05f)), 0.25f * c.factor, 0.01f)
        << c.parameter << " " << c.decibels;
  }
}

// The marker makes the store differ from the mixer. The repeated -12 must still count as no
// change, so the comparison cannot be made against the stored value. NaN must reach neither the
// store nor the mixer.
TEST_F(AudioManagerTest, UpdateMixerGroupVolumeWritesOnlyAChange) {
  AudioManager& m = Build();
  m.UpdateMixerGroupVolume("SFXVolume", -12.0f);
  EXPECT_EQ(device().Mix().GetFloat("SFXVolume"), -12.0f);
  EXPECT_EQ(store->GetFloat("SFXVolume"), -12.0f);
  store->SetFloat("SFXVolume", 5.0f);  // a marker: a write would replace it
  m.UpdateMixerGroupVolume("SFXVolume", -12.0f);
  EXPECT_EQ(store->GetFloat("SFXVolume"), 5.0f);
  m.UpdateMixerGroupVolume("SFXVolume", std::nanf(""));
  EXPECT_EQ(store->GetFloat("SFXVolume"), 5.0f);
  EXPECT_EQ(device().Mix().GetFloat("SFXVolume"), -12.0f);
}

// The six warnings are two Play calls, three PlayOneSHot calls and one Stop, so a repeated name is
// not reported just once.
TEST_F(AudioManagerTest, UnknownNameWarnsOnEveryPlayAndStop) {
  AudioManager& m = Build();
  m.Play("jump");  // names are case-sensitive
  m.Play("Nope");
  m.Play("Nope", 1.1f);
  m.PlayOneSHot("Nope");
  m.PlayOneSHot("Nope", 1.1f);
  m.PlayOneSHot("Nope", 1.1f, 0.5f);
  m.Stop("Nope");
  EXPECT_EQ(WarningsOf("Sound: Nope not found!"), 6u);
  EXPECT_EQ(WarningsOf("Sound: jump not found!"), 1u);
  EXPECT_EQ(Peak(RenderSeconds(device(), 0.05f)), 0.0f);
}

// The row itself is found by name, so the calls give no "not found" warning; the missing clip is
// reported once, at load, and the calls stay silent.
TEST_F(AudioManagerTest, RowWithoutAClipWarnsAtLoadAndPlaysNothing) {
  AudioManager& m = Build();
  EXPECT_EQ(WarningsOf("Clip for sound NoClip not found!"), 1u);
  m.Play("NoClip");
  m.PlayOneSHot("NoClip");
  m.Stop("NoClip");
  EXPECT_EQ(WarningsOf("Sound: NoClip not found!"), 0u);
  EXPECT_EQ(Peak(RenderSeconds(device(), 0.05f)), 0.0f);
}

// Each possible mistake gives another peak: the row's volume of 0.3 would give 0.075, and a route
// through a group at -80 dB almost nothing. At the end 1.07 s of a 1 s clip have been rendered, so
// a source still playing would have to be looping.
TEST_F(AudioManagerTest, RowWithAnUnknownGroupPlaysUnroutedWithDefaults) {
  AudioManager& m = Build();
  EXPECT_EQ(WarningsOf("MixerGroup: Interface not found!"), 1u);
  for (const char* p : {"MasterVolume", "SFXVolume", "MusicVolume"})
    m.UpdateMixerGroupVolume(p, -80.0f);
  m.Play("Stray");
  (void)RenderSeconds(device(), 0.02f);
  // past every group, at the platform's volume 1 rather than the row's 0.3, and not looping
  EXPECT_NEAR(Peak(RenderSeconds(device(), 0.05f)), 0.25f, 0.01f);
  EXPECT_FALSE(Row(m, 3).source.Loop());
  (void)RenderSeconds(device(), 1.0f);
  EXPECT_FALSE(Row(m, 3).source.IsPlaying());
}

TEST_F(AudioManagerTest, OnlyTheFirstRowOfANameIsPlayedOrStopped) {
  AudioManager& m = Build();
  m.Play("Jump");
  m.PlayOneSHot("Jump");
  EXPECT_TRUE(Row(m, 1).source.IsPlaying());
  EXPECT_FALSE(Row(m, 4).source.IsPlaying());
  // Started directly on its source, past the manager, because the name "Jump" leads to row 1
  // alone.
  Row(m, 4).source.Play();
  m.Stop("Jump");
  EXPECT_FALSE(Row(m, 1).source.IsPlaying());
  EXPECT_TRUE(Row(m, 4).source.IsPlaying());
}

// The volume is stored before the manager exists, and both it and the theme wait for the first
// frame. The peak of 0.125 is the theme's 0.25 at -6 dB.
TEST_F(AudioManagerTest, StartAppliesStoredVolumesAndStartsTheme) {
  store->SetFloat("MusicVolume", -6.0f);
  AudioManager& m = Build();
  EXPECT_FALSE(Row(m, 0).source.IsPlaying());
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(Row(m, 0).source.IsPlaying());
  EXPECT_EQ(device().Mix().GetFloat("MusicVolume"), -6.0f);
  // 0 dB stored nowhere: the mixer already holds it, so nothing is written
  EXPECT_FALSE(store->HasKey("SFXVolume"));
  EXPECT_FALSE(store->HasKey("MasterVolume"));
  (void)RenderSeconds(device(), 0.02f);
  EXPECT_NEAR(Peak(RenderSeconds(device(), 0.05f)), 0.125f, 0.01f);
}

TEST_F(AudioManagerTest, SurvivesSceneLoadsAndALaterCopyDestroysItself) {
  AudioManager* first = nullptr;
  engine.RegisterScene("Start", [&](Engine&) { first = &Build(); });
  engine.RegisterScene("Next", [&](Engine&) {
    // This table has no "Theme", so a second manager that got as far as starting would log the
    // "Theme not found" warning counted below.
    Build([this](AudioManager& m) {
      m.mixer = &device().Mix();
      m.sounds.push_back(Row("Other", tone, MixerGroup::SFX));
    });
  });
  ASSERT_TRUE(engine.LoadSceneNow("Start"));
  engine.RunFrame(1.0f / 60.0f);
  ASSERT_EQ(AudioManager::instance.get(), first);
  ASSERT_TRUE(Row(*first, 0).source.IsPlaying());
  ASSERT_TRUE(engine.LoadSceneNow("Next"));
  engine.RunFrame(1.0f / 60.0f);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(AudioManager::instance.get(), first);
  EXPECT_EQ(WarningsOf("Sound: Theme not found!"), 0u);  // the copy never started
  std::vector<AudioManager*> managers;
  engine.FindObjectsOfType(managers);
  EXPECT_EQ(managers.size(), 1u);
  EXPECT_TRUE(Row(*first, 0).source.IsPlaying());  // "Theme" goes on
  AudioManager::instance->Play("Other");           // the copy's table was ignored
  EXPECT_EQ(WarningsOf("Sound: Other not found!"), 1u);
}

// Forty one-shots with no rendering between them let the pools grow beyond what the loop needs,
// since the loop stops its sounds on each pass. From then on the allocation count has to stay
// exactly the same, name lookup included.
TEST_F(AudioManagerTest, PlayingAllocatesNothingOnceWarm) {
  AudioManager& m = Build();
  for (int i = 0; i < 40; ++i) m.PlayOneSHot("Jump", 1.0f);
  const auto before = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    m.PlayOneSHot("Jump", 1.0f + 0.05f * static_cast<float>(i % 8), 1.2f);
    m.Play("Jump", 1.1f);
    m.Stop("Jump");
  }
  EXPECT_EQ(AllocationCount(), before);
}

}  // namespace
}  // namespace qm
