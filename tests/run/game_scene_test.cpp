#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/run_summary.h"
#include "content/assets.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/hyper_speed_time_bar.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "scenes/transition_manager.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;  // the frames of test::GameRun

using test::Autoplay;
using test::GameRun;

TEST(GameScene, OpensThenCountsDownThreeSecondsThenRuns) {
  GameRun run;
  // The opening panels hold the run in Starting; the countdown begins when they are open.
  int opening = 0;
  bool panelsTurned = false;
  while (run.state() == GameState::Starting && opening < 600) {
    run.Frames(1);
    ++opening;
    panelsTurned = panelsTurned || TransitionManager::instance->TransitionRunning();
  }
  EXPECT_TRUE(panelsTurned);
  EXPECT_GT(opening, 10);
  ASSERT_EQ(run.state(), GameState::Countdown);
  EXPECT_FLOAT_EQ(LevelManager::instance->CurLevelSpeed(), 0);
  int countdown = 0;
  while (run.state() == GameState::Countdown && countdown < 600) {
    run.Frames(1);
    ++countdown;
  }
  EXPECT_EQ(run.state(), GameState::Running);
  EXPECT_NEAR(countdown * kFrame, 3.0f, 2 * kFrame);
  EXPECT_FLOAT_EQ(LevelManager::instance->CurLevelSpeed(), 0.8f);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

TEST(GameScene, WithoutInputTheRunEndsWithinItsFirstMinute) {
  GameRun run;
  int frames = 0;
  while (run.state() != GameState::Finished && frames < 3600) {
    run.Frames(1);
    ++frames;
  }
  EXPECT_EQ(run.state(), GameState::Finished);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
  const auto summary = app::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->gameState, "Finished");
}

TEST(GameScene, AutoplayRunsPastTheStartStagesWithoutAllocatingPerFrame) {
  // A seed whose run lasts the whole window and whose first delayed calls fall due before it.
  GameRun run({.seed = 3, .autoplay = Autoplay::JumpingOnly});
  run.Frames(600);
  // Stages come and go every few seconds in this window; the drops, popups and jumps too.
  const uint64_t before = AllocationCount();
  run.Frames(2400);
  EXPECT_EQ(AllocationCount() - before, 0u);
  run.Frames(600);
  const auto summary = app::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  EXPECT_GT(summary->distance, 3 * 6.4f);
  EXPECT_GT(summary->stagesPlaced, 4);
  EXPECT_GT(summary->dropsCollected, 0);
  EXPECT_GT(summary->score, 120);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

// The zone, the hyper speed button and its bars measure the view from its corner after the first
// frame, taking its distance from world x 0 as half the view's width.
TEST(GameScene, ZoneEnclosesTheViewAndTheHiddenButtonWaitsBeyondItsRightEdge) {
  GameRun run;
  run.Frames(3);
  const Camera* camera = Camera::main(run.engine);
  ASSERT_NE(camera, nullptr);
  const ViewRect px = camera->pixelRect();
  const Vec2 viewMin = camera->ScreenToWorldPoint(Vec3{px.x, px.y, 0}).xy();
  const Vec2 viewMax = camera->ScreenToWorldPoint(Vec3{px.x + px.width, px.y + px.height, 0}).xy();

  const LevelManager& level = *LevelManager::instance;
  const Vec3 centre = level.transform().position();
  const Vec3 scale = level.transform().lossyScale();
  const Vec2 half{level.gameOverCollider->size().x * scale.x * 0.5f,
                  level.gameOverCollider->size().y * scale.y * 0.5f};
  EXPECT_LT(centre.x - half.x, viewMin.x);
  EXPECT_GT(centre.x + half.x, viewMax.x);
  EXPECT_LT(centre.y - half.y, viewMin.y);
  EXPECT_GT(centre.y + half.y, viewMax.y);

  const HyperSpeedUI& button = *GameManager::instance->hyperSpeedButton;
  ASSERT_EQ(button.buttonState, HyperSpeedUI::ButtonState::Hidden);
  const SpriteRenderer* art = button.object().GetComponent<SpriteRenderer>();
  ASSERT_NE(art, nullptr);
  EXPECT_GT(art->bounds().min().x, viewMax.x);

  const HyperSpeedTimeBar* bars = run.engine.FindObjectOfType<HyperSpeedTimeBar>(true);
  ASSERT_NE(bars, nullptr);
  const float barsX = bars->transform().position().x;
  EXPECT_LT(barsX, viewMax.x);
  EXPECT_GT(barsX, viewMax.x - 0.05f);
}

// Pictures of a run in progress, for the documentation: QM_SCREENSHOT_DIR names the folder
// (run it with --gtest_also_run_disabled_tests).
TEST(GameScene, DISABLED_ScreenshotsOfARun) {
  const char* dir = std::getenv("QM_SCREENSHOT_DIR");
  ASSERT_NE(dir, nullptr);
  GameRun run({.autoplay = Autoplay::JumpingOnly});
  int shot = 0;
  for (int frame : {120, 700, 1300, 2100}) {
    run.Frames(frame - static_cast<int>(run.engine.frameCount()));
    Image picture;
    run.engine.GetService<Renderer>()->frame().CopyTo(picture);
    Image big{picture.width * 4, picture.height * 4, {}};
    big.pixels.resize(static_cast<size_t>(big.width) * static_cast<size_t>(big.height));
    for (int y = 0; y < big.height; ++y) {
      for (int x = 0; x < big.width; ++x) {
        big.pixels[static_cast<size_t>(y * big.width + x)] = picture.At(x / 4, y / 4);
      }
    }
    std::string error;
    EXPECT_TRUE(
        SavePng(big, std::string(dir) + "/game_run_" + std::to_string(++shot) + ".png", &error))
        << error;
  }
}

// Ten minutes of play, as the soak run of the program does it (run it with
// --gtest_also_run_disabled_tests).
TEST(GameScene, DISABLED_TenMinutesOfAutoplay) {
  GameRun run({.autoplay = Autoplay::JumpingOnly});
  run.Frames(36000);
  const auto summary = app::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  std::printf("state %s score %d highscore %d x %.2f stages %d drops %d\n",
              summary->gameState.c_str(), summary->score, summary->highscore, summary->distance,
              summary->stagesPlaced, summary->dropsCollected);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace qm
