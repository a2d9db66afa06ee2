// The Tutorial scene played through its steps as a player would: real scene, real touches.
#include "content/tutorial_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "run/collectibles.h"
#include "screens/level_ui.h"
#include "tests/tutorial/tutorial_run.h"
#include "tutorial/power_pickup_tutorial.h"
#include "tutorial/swipe_tutorial.h"
#include "tutorial/tap_tutorial.h"
#include "tutorial/tutorial_load_stages.h"
#include "ui/message_box.h"

namespace qm {
namespace {

using test::TutorialRun;

bool Highlighted() { return LevelUI::instance->powerbarHighlightAnimation->activeSelf(); }

// From the start through the tap step and the pickup, into the swipe step's pause.
void PlayToSwipe(TutorialRun& run) {
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  run.Tap();
  ASSERT_TRUE(run.RunUntil(GameState::SwipeTutorialPause));
}

TEST(TutorialScene, TheTapStepWaitsForATapThatJumpsAndResumes) {
  TutorialRun run;
  ASSERT_TRUE(run.RunUntil(GameState::Running));
  // A finger laid down in the run and held into the pause, then drawn: a swipe, which this
  // step does not ask for. Nothing moves, nothing teleports.
  run.input->FeedFinger(0, FingerAction::Down, {480, 300});
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  const auto* step = run.engine.FindObjectOfType<TapTutorial>();
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(step->inputAnimation->activeInHierarchy());
  EXPECT_FLOAT_EQ(run.speed(), 0);
  run.Frames(30);
  const Vec3 waiting = run.player().transform().position();
  run.input->FeedFinger(0, FingerAction::Move, {900, 300});
  run.Frames(60);
  EXPECT_EQ(run.state(), GameState::TapAndPickupTutorialPause);
  EXPECT_EQ(run.player().teleports(), 0);
  EXPECT_NEAR(run.player().transform().position().x, waiting.x, 1e-4f);
  run.input->FeedFinger(0, FingerAction::Up, {900, 300});
  run.Frames(1);
  // A tap resumes the run and jumps over the gap ahead.
  run.Tap();
  EXPECT_EQ(run.state(), GameState::Running);
  EXPECT_FLOAT_EQ(run.speed(), 0.8f);
  EXPECT_FALSE(step->object().activeSelf());  // and the hint with it
  run.Frames(10);
  EXPECT_GT(run.player().transform().position().y, waiting.y + 0.1f);
  EXPECT_EQ(run.player().teleports(), 0);
  EXPECT_EQ(Log::Count(LogLevel::Warning) + Log::Count(LogLevel::Error), 0u);
}

// The drop carries 4 power: it pauses the run while it flies and resumes 0.2 s after arriving;
// the tap step's listener then brings back the default speed.
TEST(TutorialScene, ThePickupResumesAFifthOfASecondAfterTheDropArrives) {
  TutorialRun run;
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  run.Tap();
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  auto* pickup = run.engine.FindObjectOfType<PowerPickupTutorial>(true);
  ASSERT_NE(pickup, nullptr);
  EXPECT_TRUE(pickup->triggered);
  EXPECT_EQ(pickup->collectible->power, 4);
  EXPECT_FLOAT_EQ(run.speed(), 0.2f);
  int flying = 0;
  while (pickup->object().activeSelf() && flying < 600) {
    run.Frames(1);
    ++flying;
  }
  ASSERT_LT(flying, 600);
  EXPECT_EQ(run.state(), GameState::TapAndPickupTutorialPause);
  int waited = 0;
  while (run.state() != GameState::Running && waited < 600) {
    run.Frames(1);
    ++waited;
  }
  EXPECT_NEAR(waited * test::kFrame, 0.2f, 2 * test::kFrame);
  EXPECT_FLOAT_EQ(run.speed(), 0.8f);
  run.Frames(60);
  EXPECT_EQ(run.player().m_PowerLevel, 4);
}

TEST(TutorialScene, ATapDuringThePickupResumesAtOnceAndTheArrivalChangesNothing) {
  TutorialRun run;
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  run.Tap();
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  run.Tap();
  EXPECT_EQ(run.state(), GameState::Running);
  EXPECT_FLOAT_EQ(run.speed(), 0.8f);
  auto* pickup = run.engine.FindObjectOfType<PowerPickupTutorial>(true);
  run.Frames(120);
  EXPECT_FALSE(run.engine.HasInvoke(*GameManager::instance, "ContinueTutorial"));
  EXPECT_FALSE(pickup->object().activeSelf());
  EXPECT_EQ(run.state(), GameState::Running);
}

TEST(TutorialScene, TheSwipeStepWaitsForASwipeThatTeleportsAndResumes) {
  TutorialRun run;
  PlayToSwipe(run);
  auto* step = run.engine.FindObjectOfType<SwipeTutorial>();
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(Highlighted());
  EXPECT_TRUE(step->inputAnimation->object().activeInHierarchy());
  EXPECT_FLOAT_EQ(run.speed(), 0);
  // A tap neither jumps nor resumes.
  const Vec3 before = run.player().transform().position();
  run.Tap();
  run.Frames(30);
  EXPECT_EQ(run.state(), GameState::SwipeTutorialPause);
  EXPECT_FLOAT_EQ(run.player().transform().position().y, before.y);
  // The hint loops: it opens, slides to its end point, closes and starts over.
  bool moved = false, ended = false, restarted = false;
  for (int i = 0; i < 240 && !restarted; ++i) {
    run.Frames(1);
    moved = moved || step->swipeState == SwipeAnimationState::Move;
    ended = ended || step->swipeState == SwipeAnimationState::End;
    restarted = ended && step->swipeState == SwipeAnimationState::Start;
  }
  EXPECT_TRUE(moved && ended && restarted);
  EXPECT_NEAR(step->inputAnimation->transform().position().x,
              step->startPosSwipe->transform().position().x, 1e-4f);
  // A swipe resumes and teleports past the wall; the highlight and the hint go.
  const int power = run.player().m_PowerLevel;
  run.input->FeedFinger(0, FingerAction::Down, {480, 300});
  run.Frames(1);
  run.input->FeedFinger(0, FingerAction::Move, {600, 300});
  run.Frames(1);
  EXPECT_EQ(run.state(), GameState::Running);
  EXPECT_EQ(run.player().teleports(), 1);
  run.Frames(1);
  EXPECT_FALSE(Highlighted());
  EXPECT_FALSE(step->object().activeSelf());
  EXPECT_FLOAT_EQ(run.speed(), 0.8f);
  run.input->FeedFinger(0, FingerAction::Up, {600, 300});
  run.Frames(1);
  EXPECT_LT(run.player().m_PowerLevel, power);
}

// Entering a fired step again (as the glimmet does when it is saved and teleported back)
// pauses nothing; and the drop's switching off (collected again, its stage gone) never ends a
// pause that is not its own.
TEST(TutorialScene, FiredStepsStayQuietAndTheDropNeverEndsTheSwipePause) {
  TutorialRun run;
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  run.Tap();
  ASSERT_TRUE(run.RunUntil(GameState::TapAndPickupTutorialPause));
  auto* pickup = run.engine.FindObjectOfType<PowerPickupTutorial>(true);
  ASSERT_TRUE(run.RunUntil(GameState::Running));
  run.Frames(150);  // the drop is back at its place
  ASSERT_TRUE(pickup->object().activeSelf());
  const Vec3 drop = pickup->transform().position();
  run.player().transform().SetPosition({drop.x - 0.3f, drop.y - 0.05f, 0});
  for (int i = 0; i < 60; ++i) {
    run.Frames(1);
    EXPECT_EQ(run.state(), GameState::Running) << i;
  }
  ASSERT_TRUE(run.RunUntil(GameState::SwipeTutorialPause));
  // The drop switched off again (collected once more, its stage gone) during the swipe pause.
  pickup->object().SetActive(true);
  pickup->object().SetActive(false);
  run.Frames(120);
  EXPECT_EQ(run.state(), GameState::SwipeTutorialPause);
  EXPECT_TRUE(Highlighted());
}

TEST(TutorialScene, TheStageLoaderAppendsTheTutorialMapsOnceThenTheEndStopsEverything) {
  TutorialRun run;
  PlayToSwipe(run);
  const int placed = LevelManager::instance->stagesPlaced();
  EXPECT_EQ(placed, 4);  // the four tutorial maps; no random stage follows
  run.Swipe();
  auto* loader = run.engine.FindObjectOfType<TutorialLoadStages>();
  ASSERT_NE(loader, nullptr);
  while (!loader->triggered && run.state() == GameState::Running) run.Frames(1);
  EXPECT_EQ(LevelManager::instance->stagesPlaced(), 2 * placed);
  EXPECT_TRUE(LevelManager::instance->isTutorial);
  // Back before the loader (as a save would put it) and through it again: nothing more.
  const Vec3 p = run.player().transform().position();
  run.player().transform().SetPosition({p.x - 0.4f, p.y, 0});
  ASSERT_TRUE(run.RunUntil(GameState::Paused, 1200));
  EXPECT_EQ(LevelManager::instance->stagesPlaced(), 2 * placed);
  EXPECT_FALSE(LevelManager::instance->isTutorial);  // the remover has passed

  EXPECT_TRUE(LevelUI::instance->tutorialMessageWindow->object().activeSelf());
  EXPECT_FLOAT_EQ(run.speed(), 0);
  const Vec3 stopped = run.player().transform().position();
  run.Tap();
  run.Swipe();
  run.Frames(60);
  EXPECT_EQ(run.state(), GameState::Paused);
  EXPECT_NEAR(run.player().transform().position().x, stopped.x, 1e-4f);
  EXPECT_NEAR(run.player().transform().position().y, stopped.y, 1e-3f);
  EXPECT_EQ(run.player().teleports(), 1);
  EXPECT_EQ(GameManager::instance->score, 0);
  std::map<std::string, int> once;
  for (const char* step : {"end", "loadStages", "pickup", "removeStages", "swipe", "tap"})
    once[step] = 1;
  EXPECT_EQ(content::TutorialZonesFired(run.engine), once);
  EXPECT_EQ(Log::Count(LogLevel::Warning) + Log::Count(LogLevel::Error), 0u);
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nothing is stored, and a second tutorial in the same process is the first one again.
TEST(TutorialScene, StoresNothingAndPlaysTheSameASecondTime) {
  TutorialRun run;
  run.store->SetInt("highscore", 120);
  ASSERT_TRUE(run.store->Save());
  const std::string before = FileText(run.dir / "settings.json");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      run.engine.LoadSceneNow("Tutorial");
      EXPECT_EQ(content::TutorialZonesFired(run.engine)["tap"], 0);
    }
    PlayToSwipe(run);
    run.Swipe();
    ASSERT_TRUE(run.RunUntil(GameState::Paused, 1200));
    EXPECT_EQ(content::TutorialZonesFired(run.engine)["end"], 1);
    EXPECT_EQ(LevelManager::instance->stagesPlaced(), 8);
  }
  EXPECT_FALSE(run.store->dirty());
  ASSERT_TRUE(run.store->Save());
  EXPECT_EQ(FileText(run.dir / "settings.json"), before);
}

// A player who never touches the screen: ten minutes later the run still waits at the tap
// step, the glimmet standing in the view.
TEST(TutorialScene, APlayerWhoWaitsIsNeverLost) {
  TutorialRun run;
  for (int i = 0; i < 2400; ++i) run.engine.RunFrame(0.25f);
  EXPECT_EQ(run.state(), GameState::TapAndPickupTutorialPause);
  EXPECT_GE(run.engine.time(), 600.0f);
  const float view = run.engine.FindByName("LevelMover")->transform().position().x;
  const Vec3 glimmet = run.player().transform().position();
  EXPECT_GT(glimmet.x, view - 1.6f);
  EXPECT_LT(glimmet.x, view + 1.6f);
  EXPECT_GT(glimmet.y, -0.9f);
}

}  // namespace
}  // namespace qm
