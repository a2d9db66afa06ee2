// The Tutorial scene as the program runs it (store in a temporary folder, input, renderer with
// the game's art), with touches fed as a player's finger would make them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "content/assets.h"
#include "content/layers.h"
#include "content/scenes.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm::test {

constexpr float kFrame = 1.0f / 60;

struct TutorialRun {
  std::filesystem::path dir;
  Engine engine;
  SettingsStore* store = nullptr;
  Input* input = nullptr;

  TutorialRun()
      : dir(std::filesystem::temp_directory_path() /
            ("qm-tutorial-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    Log::Clear();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = &engine.AddService<SettingsStore>((dir / "settings.json").string());
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(1920, 1080);
    auto& renderer = engine.AddService<Renderer>(
        engine,
        RendererDef{.screenWidth = input->screenWidth(), .screenHeight = input->screenHeight()});
    std::string error;
    EXPECT_TRUE(renderer.LoadAtlas(content::AssetDir().string(), &error)) << error;
    renderer.SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    content::RegisterScenes(engine);
    engine.LoadSceneNow("Tutorial");
  }
  ~TutorialRun() { std::filesystem::remove_all(dir); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  GameState state() const { return GameManager::instance->gameState(); }
  float speed() const { return LevelManager::instance->CurLevelSpeed(); }
  Player& player() const { return *engine.FindObjectOfType<Player>(); }
  // Runs until the state is `s` (at most `limit` frames); false if it never comes.
  bool RunUntil(GameState s, int limit = 3600) {
    for (int i = 0; i < limit && state() != s; ++i) Frames(1);
    return state() == s;
  }
  // A tap where no button is.
  void Tap() {
    input->FeedFinger(0, FingerAction::Down, {1200, 600});
    Frames(1);
    input->FeedFinger(0, FingerAction::Up, {1200, 600});
    Frames(1);
  }
  // A finger laid at the glimmet and drawn right past the wall ahead of it, then lifted.
  void Swipe() {
    Vec2 at{480, 300};
    input->FeedFinger(0, FingerAction::Down, at);
    Frames(1);
    for (int i = 0; i < 8; ++i) {
      at.x += 100;
      input->FeedFinger(0, FingerAction::Move, at);
      Frames(2);
    }
    input->FeedFinger(0, FingerAction::Up, at);
    Frames(1);
  }
};

}  // namespace qm::test
