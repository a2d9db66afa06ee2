// The looping "Roll" in the real Game scene, heard through a real mixer: the glimmet's spin
// starts it, landing stops it, and a run that ends mid-spin leaves it stopped behind the
// game-over screen.
#include <gtest/gtest.h>

#include <string>

#include "../platform/audio/audio_test_util.h"
#include "audio/audio_manager.h"
#include "content/assets.h"
#include "content/game_scene.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm {
namespace {

// Loads the real Game scene with a fixed seed, so the run does not vary between test runs. The
// services are added before the scene is loaded, and a failed atlas load is reported without
// stopping the set-up.
struct RollRun {
  Engine engine{EngineDef{.seed = 1}};
  audio::AudioService* audio = nullptr;
  Input* input = nullptr;

  RollRun() {
    Log::Clear();
    engine.AddService<SettingsStore>();
    audio = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(1280, 720);
    Renderer& renderer =
        engine.AddService<Renderer>(engine, RendererDef{.screenWidth = 1280, .screenHeight = 720});
    std::string error;
    EXPECT_TRUE(renderer.LoadAtlas(content::AssetDir().string(), &error)) << error;
    engine.RegisterScene("Game", content::BuildGameScene);
    engine.LoadSceneNow("Game");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(1.0f / 60.0f);
  }
  // Takes the first row named "Roll". A missing row is recorded as a failure, since a plain false
  // would look like a stopped sound.
  bool rolling() const {
    for (const Sound& s : AudioManager::instance->sounds) {
      if (s.name == "Roll") return s.source.IsPlaying();
    }
    ADD_FAILURE() << "no Roll in the sound table";
    return false;
  }
  GameState state() const { return GameManager::instance->gameState(); }
  Player& player() const { return *engine.FindObjectOfType<Player>(); }
  // A tap, as the player jumps: the Space key, pressed and let go.
  void Jump() {
    // The key is held for two frames so the game can see it down, and three more frames pass after
    // the release. The callers rely on the player still being in the air after these five.
    input->FeedKey(Key::Space, true);
    Frames(2);
    input->FeedKey(Key::Space, false);
    Frames(3);
  }
};

TEST(RollSound, TheSpinStartsItLandingStopsItAndTheRunsEndKeepsItStopped) {
  RollRun run;
  // Waits at most 600 frames, 10 s of game time, so a run that does not begin fails at the
  // assertion instead of hanging.
  for (int i = 0; i < 600 && run.state() != GameState::Running; ++i) run.Frames(1);
  ASSERT_EQ(run.state(), GameState::Running);
  run.Frames(20);
  ASSERT_TRUE(run.player().onGround);
  EXPECT_FALSE(run.rolling()) << "running on the ground";

  run.Jump();
  EXPECT_TRUE(run.rolling()) << "spinning in the air";
  // Landing gets 120 frames, or 2 s; the two frames after it leave time for the sound to stop.
  for (int i = 0; i < 120 && !run.player().onGround; ++i) run.Frames(1);
  ASSERT_TRUE(run.player().onGround);
  run.Frames(2);
  EXPECT_FALSE(run.rolling()) << "landed";

  run.Jump();
  ASSERT_TRUE(run.rolling());
  LevelManager::instance->TriggerGameOver();
  run.Frames(1);
  EXPECT_FALSE(run.rolling()) << "the game-over screen is up";
  // Checked on each of 300 frames, 5 s, because a short restart would slip past a single check at
  // the end.
  for (int i = 0; i < 300; ++i) {
    run.Frames(1);
    ASSERT_FALSE(run.rolling()) << "started again " << i << " frames after the run's end";
  }
}

}  // namespace
}  // namespace qm
