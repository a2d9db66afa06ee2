// The scripted loop: from "Start" through the licence, "MainMenu", Play, a lost run, Restart, a
// second run and back to the main menu, driven by the same input script the program plays.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "content/eula_scene.h"
#include "content/game_scene.h"
#include "content/main_menu_scene.h"
#include "content/start_scene.h"
#include "platform/core/alloc_counter.h"
#include "platform/store/store.h"
#include "profile/store_keys.h"
#include "run/game_manager.h"
#include "tests/scenes/ui_flow_world.h"

namespace qm {
namespace {

TEST(SceneFlow, StartGoesToTheMainMenuDirectlyWithoutATransition) {
  test::UiFlowWorld w;
  w.engine.RegisterScene("Start", content::BuildStartScene);
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.GetService<SettingsStore>()->SetInt(keys::kLicenceAccepted, 1);
  w.engine.LoadSceneNow("Start");
  EXPECT_EQ(TransitionManager::instance.get(), nullptr);
  w.engine.RunFrame(1.0f / 60);
  EXPECT_EQ(w.engine.sceneName(), "MainMenu");
  EXPECT_EQ(w.engine.sceneLoadsByName().at("MainMenu"), 1);
}

TEST(SceneFlow, MainMenuIdlesAndClosesWithoutAllocatingOnceTheProcessIsWarm) {
  test::UiFlowWorld w;
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  // The first visit warms the engine's routine states; the second must not allocate.
  for (int visit = 0; visit < 2; ++visit) {
    w.RunSeconds(2.5f);
    const uint64_t before = AllocationCount();
    w.RunSeconds(1.0f);
    EXPECT_EQ(AllocationCount() - before, 0u) << "idle, visit " << visit;
    const uint64_t closing = AllocationCount();
    LevelLoader::instance->LoadLevel("MainMenu");
    ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
    if (visit == 1) {
      EXPECT_EQ(AllocationCount() - closing, 0u) << "closing";
    }
    ASSERT_TRUE(
        w.RunUntil([&] { return w.engine.sceneLoadsByName().at("MainMenu") == visit + 2; }));
  }
}

// The loop the program plays with `--input assets/input/loop.json`, on the program's default
// screen and frame time.
TEST(SceneFlow, ScriptedLoopAcceptsTheLicenceAndGoesThroughTwoRunsBackToTheMainMenu) {
  test::UiFlowWorld w;
  w.input->SetScreenSize(1920, 1080);
  w.renderer->SetScreenSize(1920, 1080);
  w.engine.RegisterScene("Start", content::BuildStartScene);
  w.engine.RegisterScene("EULA", content::BuildEulaScene);
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.RegisterScene("Game", content::BuildGameScene);
  std::string error;
  std::optional<InputScript> script =
      InputScript::Load(std::string(QM_SOURCE_DIR) + "/assets/input/loop.json", &error);
  ASSERT_TRUE(script.has_value()) << error;
  w.engine.LoadSceneNow("Start");
  int runsLost = 0;
  bool finished = false;
  const uint64_t frames = script->lastFrame() + 400;
  for (uint64_t frame = 0; frame < frames; ++frame) {
    script->Feed(*w.input, frame);
    w.engine.RunFrame(1.0f / 60);
    const GameManager* game = GameManager::instance.get();
    const bool now = game && game->IsGameFinished();
    if (now && !finished) ++runsLost;
    finished = now;
  }
  EXPECT_EQ(runsLost, 2);
  EXPECT_EQ(w.engine.sceneName(), "MainMenu");
  const std::map<std::string, int> expected{
      {"EULA", 1}, {"Game", 2}, {"MainMenu", 2}, {"Start", 1}};
  EXPECT_EQ(w.engine.sceneLoadsByName(), expected);
  EXPECT_EQ(w.engine.GetService<SettingsStore>()->GetInt(keys::kLicenceAccepted, 0), 1);
}

}  // namespace
}  // namespace qm
