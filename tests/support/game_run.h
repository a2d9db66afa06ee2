// A scene of the game as the program runs it: the program's own services
// (app::AddGameServices: the settings store in a data folder of the test's own, silent sound,
// input, the renderer with the game's art and sorting layers, the null window, the device and
// the local back-end), the program's scenes, and frames of a fixed length.
//
//   test::GameRun run({.seed = 3, .autoplay = test::Autoplay::Program});
//   run.Frames(600);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/services.h"
#include "content/layers.h"
#include "content/scenes.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/grounded_check_2d.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "tests/support/temp_dir.h"

namespace qm::test {

enum class Autoplay {
  None,
  Program,      // --autoplay's player substitute: it jumps, teleports and rides hyper speed
  JumpingOnly,  // the same substitute without power: the stage checks
};

struct GameRunDef {
  uint64_t seed = 1;       // the engine's and the player substitute's
  int screenWidth = 1920;  // pixels: the program's headless screen
  int screenHeight = 1080;
  Autoplay autoplay = Autoplay::None;
  float frameTime = 1.0f / 60.0f;  // seconds of game time a frame
  const char* scene = content::kGameScene;
};

// One physics step a frame (for the tests that count steps), seed 3, on a 1280 x 720 screen
// unless a test needs another.
inline constexpr float kStep = 0.02f;  // seconds: the engine's fixed step
inline GameRunDef StepRun(int screenWidth = 1280, int screenHeight = 720) {
  return GameRunDef{
      .seed = 3, .screenWidth = screenWidth, .screenHeight = screenHeight, .frameTime = kStep};
}

struct GameRun {
  explicit GameRun(const GameRunDef& runDef = {})
      : def(runDef), folder("qm-game-run"), engine(EngineDef{.seed = runDef.seed}) {
    Log::Clear();
    app::Options options;
    options.headless = true;
    options.seed = def.seed;
    options.windowWidth = def.screenWidth;
    options.windowHeight = def.screenHeight;
    options.autoplay = def.autoplay == Autoplay::Program;
    std::optional<AutoplayDef> jumping;
    if (def.autoplay == Autoplay::JumpingOnly) jumping = GameAutoplayDef(def.seed);
    std::string error;
    ok = AddGameServices(engine, options, folder.path(), services, &error,
                         jumping ? &*jumping : nullptr);
    EXPECT_TRUE(ok) << error;
    if (!ok) return;
    autoplay = engine.GetService<AutoplayController>();
    content::RegisterScenes(engine);
    EXPECT_TRUE(engine.LoadSceneNow(def.scene)) << def.scene;
  }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(def.frameTime);
  }
  [[nodiscard]] GameState state() const {
    const GameManager* game = GameManager::instance.get();
    return game ? game->gameState() : GameState::Paused;
  }
  [[nodiscard]] Player* player() const { return engine.FindObjectOfType<Player>(true); }
  [[nodiscard]] bool grounded() const { return player()->GroundCheck->Grounded; }
  // Into the run, on the ground.
  void StartRunning() {
    for (int i = 0; i < 600 && state() != GameState::Running; ++i) Frames(1);
    Frames(10);
    ASSERT_EQ(state(), GameState::Running);
    ASSERT_TRUE(player()->onGround);
  }
  [[nodiscard]] Input& input() const { return *services.input; }
  [[nodiscard]] Renderer& renderer() const { return *services.renderer; }
  [[nodiscard]] SettingsStore& store() const { return *services.store; }

  GameRunDef def;
  TempDir folder;  // the data folder: settings, device id, the local back-end's database
  Engine engine;
  app::GameServices services;
  AutoplayController* autoplay = nullptr;  // the player substitute, when there is one
  bool ok = false;
};

}  // namespace qm::test
