// The scripted loop: from "Start" through "MainMenu", Play, a lost run, Restart, a second run
// and back to the main menu, driven by the same input script the program plays.
#include <gtest/gtest.h>

#include "content/game_scene.h"
#include "content/main_menu_scene.h"
#include "content/start_scene.h"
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

}  // namespace
}  // namespace qm
