// The Game scene as the program runs it (store, input, renderer with the game's art), one
// physics step per frame, for the player's tests.
#pragma once

#include <gtest/gtest.h>

#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/grounded_check_2d.h"
#include "player/mobile_control.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm::test {

// Seconds per frame: 50 frames make one second, so the 400-frame limit in StartRunning is 8
// seconds of play.
constexpr float kStep = 0.02f;

struct GameRun {
  Engine engine;
  Input* input = nullptr;
  Player* player = nullptr;

  // The order matters: the input gets the screen size before the renderer reads it from there, and
  // the services and atlas are ready before the scene is built; the player can be looked up only
  // after that. A failed atlas load uses EXPECT_TRUE because gtest's ASSERT macros cannot be used
  // in a constructor.
  explicit GameRun(int screenWidth = 1280, int screenHeight = 720) : engine(EngineDef{.seed = 3}) {
    Log::Clear();
    engine.AddService<SettingsStore>();
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(screenWidth, screenHeight);
    auto& renderer = engine.AddService<Renderer>(
        engine,
        RendererDef{.screenWidth = input->screenWidth(), .screenHeight = input->screenHeight()});
    std::string error;
    EXPECT_TRUE(renderer.LoadAtlas(content::AssetDir().string(), &error)) << error;
    engine.RegisterScene("Game", content::BuildGameScene);
    engine.LoadSceneNow("Game");
    player = engine.FindObjectOfType<Player>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kStep);
  }
  GameState state() const { return GameManager::instance->gameState(); }
  // Into the run, on the ground.
  void StartRunning() {
    // If the run never starts, the assertions below fail, but they return from this method only,
    // so the calling test goes on.
    for (int i = 0; i < 400 && state() != GameState::Running; ++i) Frames(1);
    Frames(10);
    ASSERT_EQ(state(), GameState::Running);
    ASSERT_TRUE(player->onGround);
  }
  bool grounded() const { return player->GroundCheck->Grounded; }
};

}  // namespace qm::test
