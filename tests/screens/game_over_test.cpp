/*
 * Runs the run-end screens through real engine frames and judges them by the state they leave: the
 * highlighted entry, the scene transition, the quit request, the digit sprites and the position.
 * The worlds build on each other: RunEndWorld holds the scene, KeyboardWorld shows the keyboard
 * screen and waits until it takes keys, and SoundingKeyboardWorld adds audio that can be measured.
 * Keys go in through Press, which runs the frames that let the screen see them, so a test can
 * check the result straight after it.
 */
#include "screens/game_over.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "tests/platform/audio/audio_test_util.h"
#include "tests/scenes/game_over_scene.h"

namespace qm {
namespace {

using test::RunEndWorld;

// One press takes two frames, one with the key down and one with it up. The second lets the same
// key count as a new press next time, as the two Downs in a row below need.
void Press(RunEndWorld& w, Key key) {
  w.input->FeedKey(key, true);
  w.engine.RunFrame(1.0f / 60);
  w.input->FeedKey(key, false);
  w.engine.RunFrame(1.0f / 60);
}

// The extra 0.1 s carries the world past DelayBeforeScroll, before which the screen ignores keys.
// Without it the first Press of a test could be lost.
struct KeyboardWorld : RunEndWorld {
  KeyboardWorld() {
    keyboard->ShowGameOverScreen();
    RunSeconds(keyboard->DelayBeforeScroll + 0.1f);
  }
};

TEST(GameOver, VerticalMovesTheHighlightWithinTheThreeEntries) {
  KeyboardWorld w;
  EXPECT_EQ(w.keyboard->menuHighlighted, 0);
  struct Step {
    Key key;
    int highlighted;
  };
  // The steps share one world, so each starts where the last one ended: Up at 0 stays 0, Down
  // gives 1, S gives 2, Down at 2 stays 2 and W gives 1. The ends hold the highlight instead of
  // wrapping round.
  for (const Step& s : {Step{Key::Up, 0}, Step{Key::Down, 1}, Step{Key::S, 2}, Step{Key::Down, 2},
                        Step{Key::W, 1}}) {
    Press(w, s.key);
    EXPECT_EQ(w.keyboard->menuHighlighted, s.highlighted);
  }
}

// Each block has a world of its own, since a submit starts a scene change or a quit that would
// colour the next case. Entry 1 loads the main menu without quitting, and entry 2 quits.
TEST(GameOver, SubmitTakesTheHighlightedEntry) {
  {
    KeyboardWorld w;
    Press(w, Key::Down);
    Press(w, Key::Enter);
    EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
    EXPECT_EQ(LevelLoader::instance->levelName, "MainMenu");
    EXPECT_FALSE(w.engine.quitRequested());
  }
  {
    KeyboardWorld w;
    Press(w, Key::Down);
    Press(w, Key::Down);
    Press(w, Key::Enter);
    EXPECT_TRUE(w.engine.quitRequested());
  }
}

// The keyboard screen with "MenuMove" and "MenuClick" on a loopback device, each a second of
// a steady level, so the loudness of the mix says how many copies of a sound are playing.
struct SoundingKeyboardWorld : KeyboardWorld {
  // Two overlapping copies would add up to 0.5, still below full scale, so a doubled sound shows
  // as a higher peak and is not hidden by clipping.
  static constexpr float kLevel = 0.25f;
  audio::AudioService* service = nullptr;

  // The base constructor has already shown the screen and waited out its delay when the audio is
  // added here. The running test's name goes into the folder name, which keeps the files of
  // different tests apart.
  SoundingKeyboardWorld() {
    const auto dir =
        audio::test::TempDir(std::string("game_over_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    service = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    EXPECT_TRUE(service->Opened());
    // The batch stays open until the constructor returns, so the mixer group and both sounds are
    // in place before it closes.
    Engine::Batch batch(engine);
    AudioManager& audio = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    audio.mixerGroups.push_back({MixerGroup::SFX, std::nullopt});
    for (const char* name : {"MenuMove", "MenuClick"}) {
      const auto path = dir / (std::string(name) + ".wav");
      audio::test::WriteFile(path, audio::test::WavBytes(std::vector<float>(44100, kLevel), {}));
      std::string error;
      auto clip = service->Device().LoadClip(path.string(), &error);
      EXPECT_TRUE(clip.has_value()) << error;
      Sound s;
      s.name = name;
      // A clip that failed to load is reported by the check above, and an empty one stands in so
      // that the setup can go on without reading an empty optional.
      s.clip = clip.value_or(audio::Clip{});
      audio.sounds.push_back(std::move(s));
    }
  }
  // 64 frames are a tiny part of a one-second sound, so measuring hardly moves playback on and a
  // sound just started is still playing at the next measurement.
  float Loudness() { return audio::test::Peak(audio::test::RenderFrames(service->Device(), 64)); }
};

TEST(GameOver, MoveAndSubmitSoundsDoNotPileUpWhileTheyStillPlay) {
  struct Case {
    Key first;
    Key second;
    int downsBefore;  // quit is the entry whose submit leaves the scene standing
  };
  for (const Case& c : {Case{Key::Down, Key::Up, 0}, Case{Key::Enter, Key::Enter, 2}}) {
    SoundingKeyboardWorld w;
    for (int i = 0; i < c.downsBefore; ++i) Press(w, Key::Down);
    // The sounds last a second, so 1.5 s clears them. Otherwise the moves' sound would be part of
    // the first measurement and blur the comparison.
    if (c.downsBefore > 0) w.RunSeconds(1.5f);  // the moves' sound has ended
    Press(w, c.first);
    const float once = w.Loudness();
    // The floor is 0.5 * 0.25 = 0.125, which keeps a silent mix from passing the comparison below
    // as "no louder than before".
    EXPECT_GT(once, 0.5f * SoundingKeyboardWorld::kLevel) << int(c.first);
    Press(w, c.second);
    // A second copy on top of the first would bring the peak to about twice the first measurement,
    // far outside the 10% allowed here.
    EXPECT_NEAR(w.Loudness(), once, 0.1f * once) << int(c.second);
  }
}

TEST(GameOver, NoInputBeforeItsScrollDelay) {
  RunEndWorld w;
  w.keyboard->ShowGameOverScreen();
  // A press lasts two frames, about 0.033 s, so it falls within the delay. The same press moves
  // the highlight to 1 once the delay is over.
  Press(w, Key::Down);
  EXPECT_EQ(w.keyboard->menuHighlighted, 0);
}

TEST(GameOver, DigitsShowScoreAndHighscoreWithTheLargestFiveDigitsAtMost) {
  RunEndWorld w;
  w.game->score = 42;
  w.game->highscore = 123456;
  w.keyboard->ShowGameOverScreen();
  const auto digit = [&](int d) { return w.keyboard->Digits[size_t(d)]; };
  // 42 fills the ones and tens places and leaves zeros above them. The highscore 123456 needs six
  // digits, so it is shown as 99999.
  const int score[] = {2, 4, 0, 0, 0};  // ones first
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(w.keyboard->ScoreDigits[size_t(i)]->sprite(), digit(score[i]));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.keyboard->HighScoreDigits[size_t(i)]->sprite(), digit(9));
}

TEST(GameOver, SlidesTowardsTheViewAfterItsDelay) {
  RunEndWorld w;
  const Vec3 start = w.keyboard->transform().position();
  w.keyboard->ShowGameOverScreen();
  // Stopping 0.05 s short of the delay shows that the screen has not begun to move. The 2 s that
  // follow cover the rest of the delay and the slide.
  w.RunSeconds(w.keyboard->DelayBeforeScroll - 0.05f);
  EXPECT_EQ(w.keyboard->transform().position(), start);
  w.RunSeconds(2.0f);
  const Vec3 target = w.keyboard->TargetGameOverScreen;
  EXPECT_NEAR(target.y, 0.32f, 1e-6f);
  EXPECT_NEAR(w.keyboard->transform().position().y, target.y, 0.01f);
}

// A key leads to the keyboard screen and a mouse press to the touch screen. Each block starts a
// fresh world, so the input of one cannot decide the other.
TEST(ShowRunEndScreen, LastInputPicksTheScreen) {
  {
    RunEndWorld w;
    Press(w, Key::Space);
    ShowRunEndScreen(w.engine);
    EXPECT_TRUE(w.keyboard->object().activeSelf());
    EXPECT_FALSE(w.touch->object().activeSelf());
  }
  {
    RunEndWorld w;
    w.input->FeedMouseButton(true, {10, 10});
    w.engine.RunFrame(1.0f / 60);
    w.input->FeedMouseButton(false, {10, 10});
    w.engine.RunFrame(1.0f / 60);
    ShowRunEndScreen(w.engine);
    EXPECT_TRUE(w.touch->object().activeSelf());
    EXPECT_FALSE(w.keyboard->object().activeSelf());
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Down puts the highlight on entry 1, for which Enter would load "MainMenu". Space must load
// "Game" all the same.
TEST(GameOver, SpaceRestartsWhicheverEntryIsHighlighted) {
  KeyboardWorld w;
  Press(w, Key::Down);
  Press(w, Key::Space);
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
  EXPECT_EQ(LevelLoader::instance->levelName, "Game");
}

}  // namespace
}  // namespace qm
