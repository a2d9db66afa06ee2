// A run scene as far as its end needs it: camera, UI manager, game manager, the game-over
// screens and the transition; "MainMenu" is a bare scene with a transition.
#pragma once

#include "content/game_over.h"
#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "run/game_manager.h"
#include "screens/game_over.h"
#include "screens/game_over_mobile.h"
#include "tests/scenes/ui_flow_world.h"
#include "ui/ui_manager.h"

namespace qm::test {

inline void BuildRunEndScene(Engine& engine) {
  Engine::Batch batch(engine);
  Object& camera = BuildCamera(engine);
  engine.CreateObject("UIManager").AddComponent<UIManager>();
  engine.CreateObject("GameManager").AddComponent<GameManager>();
  content::BuildGameOverScreens(engine, camera);
  content::BuildTransition(engine, camera);
}

struct RunEndWorld : UiFlowWorld {
  GameOverMobile* touch = nullptr;
  GameOver* keyboard = nullptr;
  GameManager* game = nullptr;

  RunEndWorld() {
    // The restart as designed (hide time, panels, countdown); the quick one has its own test.
    SettingsStoreExtra::SetBool(*engine.GetService<SettingsStore>(), keys::kQuickRestart, false);
    engine.RegisterScene("Game", BuildRunEndScene);
    engine.RegisterScene("MainMenu", BuildFlowScene);
    engine.LoadSceneNow("Game");
    EXPECT_TRUE(RunUntil([&] { return !manager().TransitionRunning(); }));
    Find();
  }
  void Find() {
    touch = engine.FindObjectOfType<GameOverMobile>(true);
    keyboard = engine.FindObjectOfType<GameOver>(true);
    game = GameManager::instance.get();
  }
};

}  // namespace qm::test
