#include "content/game_scene.h"

#include <gtest/gtest.h>

#include "content/assets.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/player.h"
#include "run/autoplay.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "scenes/transition_manager.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The program's set-up in small: store, optional autoplay, input, renderer with the game's art.
struct GameRun {
  Engine engine;
  Input* input = nullptr;
  AutoplayController* autoplay = nullptr;

  explicit GameRun(bool withAutoplay, uint64_t seed = 1) : engine(EngineDef{.seed = seed}) {
    Log::Clear();
    engine.AddService<SettingsStore>();
    if (withAutoplay)
      autoplay = &engine.AddService<AutoplayController>(engine, content::GameAutoplayDef(seed));
    input = &engine.AddService<Input>(engine);
    auto& renderer = engine.AddService<Renderer>(
        engine,
        RendererDef{.screenWidth = input->screenWidth(), .screenHeight = input->screenHeight()});
    std::string error;
    EXPECT_TRUE(renderer.LoadAtlas(content::AssetDir().string(), &error)) << error;
    renderer.SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    engine.RegisterScene("Game", content::BuildGameScene);
    engine.LoadSceneNow("Game");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  GameState state() const { return GameManager::instance->gameState(); }
};

TEST(GameScene, OpensThenCountsDownThreeSecondsThenRuns) {
  GameRun run(false);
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
  GameRun run(false);
  int frames = 0;
  while (run.state() != GameState::Finished && frames < 3600) {
    run.Frames(1);
    ++frames;
  }
  EXPECT_EQ(run.state(), GameState::Finished);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
  const auto summary = content::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->gameState, "Finished");
}

TEST(GameScene, AutoplayRunsPastTheStartStagesWithoutAllocatingPerFrame) {
  GameRun run(true);
  run.Frames(600);
  // Stages come and go every few seconds in this window; the drops, popups and jumps too.
  const uint64_t before = AllocationCount();
  run.Frames(2400);
  EXPECT_EQ(AllocationCount() - before, 0u);
  run.Frames(600);
  const auto summary = content::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  EXPECT_GT(summary->distance, 3 * 6.4f);
  EXPECT_GT(summary->stagesPlaced, 4);
  EXPECT_GT(summary->dropsCollected, 0);
  EXPECT_GT(summary->score, 120);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

// Pictures of a run in progress, for the documentation: QM_SCREENSHOT_DIR names the folder
// (run it with --gtest_also_run_disabled_tests).
TEST(GameScene, DISABLED_ScreenshotsOfARun) {
  const char* dir = std::getenv("QM_SCREENSHOT_DIR");
  ASSERT_NE(dir, nullptr);
  GameRun run(true);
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
  GameRun run(true);
  run.Frames(36000);
  const auto summary = content::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  std::printf("state %s score %d highscore %d x %.2f stages %d drops %d\n",
              summary->gameState.c_str(), summary->score, summary->highscore, summary->distance,
              summary->stagesPlaced, summary->dropsCollected);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace qm
