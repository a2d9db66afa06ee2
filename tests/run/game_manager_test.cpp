/*
 * Tests the game manager's states, its score with the milestone sounds, and its highscore handling
 * against the real profile and audio manager. The fixture builds a new engine for each test and
 * records every state change; sounds are judged by whether their source is playing, so a test
 * stops them all before it looks for new ones. Most tests set score and highscore directly and
 * call one method, without running frames.
 */
#include "run/game_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "audio/audio_manager.h"
#include "content/survivors.h"
#include "platform/audio/audio.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Highest first, which is also the order in which PlayingMilestones lists them. Each must be in
// the sound table, or Playing fails the test.
const char* const kMilestones[] = {"10000Points", "1000Points", "500Points", "100Points"};

// A manager with the game's real profile and audio manager (on a loopback device).
class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    store = &engine.AddService<SettingsStore>();
    engine.AddService<audio::AudioService>(
        engine, audio::AudioDeviceDef{.output = audio::AudioOutput::Loopback});
    content::EnsureSurvivors(engine);
    Engine::Batch batch(engine);
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    // Subscribed while the batch is still open, so that the first change, to Starting, is recorded
    // too.
    changes = game->OnGameStateChange.Subscribe([this](GameState s) { seen.push_back(s); });
  }
  // An unknown name is a failure, not silence; otherwise a misspelt name would pass every check
  // that a sound is not playing.
  bool Playing(std::string_view name) {
    for (Sound& s : AudioManager::instance->sounds) {
      if (s.name == name) return s.source.IsPlaying();
    }
    ADD_FAILURE() << name << " is not in the sound table";
    return false;
  }
  void StopAll() {
    for (Sound& s : AudioManager::instance->sounds) s.source.Stop();
  }
  std::vector<std::string> PlayingMilestones() {
    std::vector<std::string> out;
    for (const char* m : kMilestones) {
      if (Playing(m)) out.push_back(m);
    }
    return out;
  }

  Engine engine;
  SettingsStore* store = nullptr;
  GameManager* game = nullptr;
  std::vector<GameState> seen;
  // Declared last and so destroyed first: the callback writes to seen and must be gone before it.
  Subscription changes;
};

TEST_F(GameManagerTest, MilestoneSoundIsTheFirstRowThatChanges) {
  // A sound is due when the score passes a multiple of its step, and only the highest such step
  // plays. From 9990 to 10010 all four steps are passed, yet only 10000Points sounds; 1499 to 1500
  // passes 500 and 100, while 101 to 150 passes none.
  struct Case {
    int last, next;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {990, 1010, {"1000Points"}},
      {9990, 10010, {"10000Points"}},
      {480, 520, {"500Points"}},
      {150, 230, {"100Points"}},
      {101, 150, {}},
      {99990, 100010, {"10000Points"}},
      {1499, 1500, {"500Points"}},
  };
  for (const Case& c : cases) {
    StopAll();
    game->CheckScoreSoundPlay(c.last, c.next);
    EXPECT_EQ(PlayingMilestones(), c.sounds) << c.last << " -> " << c.next;
  }
}

TEST_F(GameManagerTest, StartsInStartingAndCountsDownUntilStrictlyPastTheTimer) {
  EXPECT_EQ(game->gameState(), GameState::Starting);
  EXPECT_EQ(seen, std::vector<GameState>{GameState::Starting});
  game->m_TimeToStart = 0.105f;
  engine.RunFrame(kFrame);
  EXPECT_EQ(game->gameState(), GameState::Countdown);
  // The timer is set in the frame that enters the countdown, so it counts from the end of
  // Starting.
  EXPECT_FLOAT_EQ(game->m_StartTimer, engine.time() + 0.105f);
  // That first frame counts too. Seven frames make 0.1167 s, short of the timer's 0.1217 s; eight
  // make 0.1333 s.
  int frames = 1;
  while (game->gameState() == GameState::Countdown && frames < 100) {
    engine.RunFrame(kFrame);
    ++frames;
  }
  EXPECT_EQ(game->gameState(), GameState::Running);
  EXPECT_GT(engine.time(), game->m_StartTimer);
  EXPECT_EQ(frames, 8);  // the first frame at 60 frames a second past 1/60 + 0.105 s
  game->SetGameState(GameState::Running);  // the same value raises nothing
  // Starting, Countdown and Running, once each.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GameManagerTest, AddPointsCountsOnlyInARunOutsideTheTutorial) {
  game->score = 99990;
  // No frame has run, so the state is still Starting, and the points count already.
  game->AddPoints(20);
  EXPECT_EQ(game->score, 100010);
  EXPECT_TRUE(Playing("10000Points"));
  StopAll();
  game->isTutorial = true;
  game->AddPoints(50);
  EXPECT_EQ(game->score, 100010);
  game->isTutorial = false;
  game->FinishGame();
  game->AddPoints(500);
  EXPECT_EQ(game->score, 100010);
  EXPECT_TRUE(PlayingMilestones().empty());
}

// Past the five-digit display the score keeps counting, and saturates instead of wrapping.
TEST_F(GameManagerTest, AddPointsSaturatesAtTheLargestScore) {
  // Adding a million here would overflow an int, which is undefined for signed numbers, so the
  // limit has to be checked before the sum is formed.
  game->score = std::numeric_limits<int>::max() - 10;
  game->AddPoints(1000000);
  EXPECT_EQ(game->score, std::numeric_limits<int>::max());
  game->AddPoints(99999);
  EXPECT_EQ(game->score, std::numeric_limits<int>::max());
}

TEST_F(GameManagerTest, HighscoreCheckRaisesTheBeatenBoardsAndStoresTheHighscore) {
  // With a score of 900 the first two boards are beaten and rise to it; 1200 and 3000 stay.
  PlayerProperties::instance->scores = {500, 800, 1200, 3000};
  game->score = 900;
  game->highscore = 700;
  game->HighscoreCheck(true);
  EXPECT_EQ(PlayerProperties::instance->scores, (std::array<int, 4>{900, 900, 1200, 3000}));
  EXPECT_TRUE(Playing("Win"));
  EXPECT_FALSE(Playing("GameOver"));
  EXPECT_EQ(game->highscore, 900);
  EXPECT_EQ(store->GetInt("highscore", -1), 900);

  // Shown again: the raised scores equal the run's, so nothing is new, nothing plays.
  StopAll();
  // A value that differs from the score, so that a second write would show.
  store->SetInt("highscore", 0);
  game->HighscoreCheck(false);
  EXPECT_EQ(PlayerProperties::instance->scores, (std::array<int, 4>{900, 900, 1200, 3000}));
  EXPECT_FALSE(Playing("Win"));
  EXPECT_EQ(store->GetInt("highscore", -1), 0);
}

TEST_F(GameManagerTest, HighscoreCheckEqualToEveryBoardIsGameOver) {
  // A tie beats no board. The highscore is then not stored either, although the manager's own is
  // still 0.
  PlayerProperties::instance->scores = {900, 900, 900, 900};
  game->score = 900;
  game->HighscoreCheck(true);
  EXPECT_TRUE(Playing("GameOver"));
  EXPECT_FALSE(Playing("Win"));
  EXPECT_FALSE(store->HasKey("highscore"));
}

TEST_F(GameManagerTest, ReadsTheStoredHighscoreAndASecondManagerRemovesItself) {
  EXPECT_EQ(game->highscore, 0);
  // Written after the first manager has started, so only a second one that read the store could
  // show 4321.
  store->SetInt("highscore", 4321);
  Object& second = engine.CreateObject("GameManager2");
  GameManager& other = second.AddComponent<GameManager>();
  EXPECT_EQ(other.highscore, 0);  // it stops before reading anything
  EXPECT_EQ(GameManager::instance.get(), game);
  EXPECT_TRUE(second.destroyed());
}

TEST_F(GameManagerTest, ContinueTutorialWithoutAPlayerLogsAndRuns) {
  // The fixture creates no player, so this takes the path that warns and still starts the run.
  game->ContinueTutorial();
  EXPECT_EQ(game->gameState(), GameState::Running);
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "player not found"));
}

}  // namespace
}  // namespace qm
