// The scripted loop: from "Start" through "MainMenu", Play, a lost run, Restart, a second run
// and back to the main menu, driven by the same input script the program plays.
#include <gtest/gtest.h>

#include "content/game_scene.h"
#include "content/main_menu_scene.h"
#include "content/start_scene.h"
#include "platform/core/alloc_counter.h"
#include "tests/scenes/ui_flow_world.h"

namespace qm {
namespace {

TEST(SceneFlow, StartGoesToTheMainMenuDirectlyWithoutATransition) {
  test::UiFlowWorld w;
  w.engine.RegisterScene("Start", content::BuildStartScene);
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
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

}  // namespace
}  // namespace qm
