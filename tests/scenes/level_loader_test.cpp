/*
 * Follows a LevelLoader request from the call to the new scene: the panels close, a fixed time
 * passes, the scene loads and its own panels open. LoaderWorld supplies three scenes of the same
 * build and starts each test in "A" with its opening finished. Other tests cover a second request,
 * a delayed one, a scene without panels and a second loader.
 */
#include "scenes/level_loader.h"

#include <gtest/gtest.h>

#include "flow_scene.h"
#include "scenes/transition_manager.h"

namespace qm {
namespace {

using test::FlowWorld;

struct LoaderWorld : FlowWorld {
  LoaderWorld() {
    for (const char* name : {"A", "B", "C"}) engine.RegisterScene(name, test::BuildFlowScene);
    engine.LoadSceneNow("A");
    // EXPECT and not ASSERT, because GoogleTest's fatal checks can't be used in a constructor.
    EXPECT_TRUE(RunUntil([&] { return !manager().TransitionRunning(); }));
  }
};

TEST(LevelLoader, ClosesThePanelsThenLoadsOneTransitionTimeLater) {
  LoaderWorld w;
  LevelLoader::instance->LoadLevel("B");
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
  ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
  const double closed = w.engine.timeAsDouble();
  // The time is polled once per frame of 1/60 s, so the checks on it allow two frames either way.
  ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneName() == "B"; }, 200));
  EXPECT_NEAR(w.engine.timeAsDouble() - closed, 1.0, 2.0 / 60);
  // The next scene starts behind closed panels and opens them 0.05 s later.
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Startup);
  const double loaded = w.engine.timeAsDouble();
  // The manager is fetched anew at each poll, because scene B is built with its own; a reference
  // kept from A would be the wrong one.
  ASSERT_TRUE(
      w.RunUntil([&] { return w.manager().transitionState == SceneTransitionState::Loading; }));
  EXPECT_NEAR(w.engine.timeAsDouble() - loaded, 0.05, 2.0 / 60);
}

TEST(LevelLoader, TwoRequestsBeforeThePanelsCloseLoadTheLastName) {
  LoaderWorld w;
  LevelLoader::instance->LoadLevel("B");
  w.RunSeconds(0.1f);
  ASSERT_TRUE(w.manager().TransitionRunning());
  LevelLoader::instance->LoadLevel("C");
  // Waits for any scene but A, so that B loading first would be caught by the next check. The load
  // count then rules out B altogether.
  ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneName() != "A"; }));
  EXPECT_EQ(w.engine.sceneName(), "C");
  EXPECT_EQ(w.engine.sceneLoadsByName().count("B"), 0u);
}

TEST(LevelLoader, DelayedRequestStartsClosingOnlyAfterTheDelay) {
  LoaderWorld w;
  LevelLoader::instance->LoadLevel("B", 0.6f);
  const double asked = w.engine.timeAsDouble();
  ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }));
  EXPECT_NEAR(w.engine.timeAsDouble() - asked, 0.6, 2.0 / 60);
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
  // The name is held from the request on, while the panels wait for the delay.
  EXPECT_EQ(LevelLoader::instance->levelName, "B");
}

TEST(LevelLoader, SceneWithoutPanelsLoadsDirectlyAndSaysWhy) {
  FlowWorld w;
  w.engine.RegisterScene("B", test::BuildFlowScene);
  LevelLoader& loader = w.engine.CreateObject("LevelLoader").AddComponent<LevelLoader>();
  w.engine.RunFrame(1.0f / 60);
  // Cleared after the loader's first frame, so the warning found below must come from LoadLevel.
  Log::Clear();
  loader.LoadLevel("B");
  w.engine.RunFrame(1.0f / 60);
  EXPECT_EQ(w.engine.sceneName(), "B");
  EXPECT_TRUE(Log::Contains(LogLevel::Warning,
                            "LevelLoader: no TransitionManager in the scene, loading B without a "
                            "transition"));
}

TEST(LevelLoader, SecondLoaderInASceneDestroysItsOwnObject) {
  LoaderWorld w;
  LevelLoader* first = LevelLoader::instance.get();
  Object& extra = w.engine.CreateObject("Extra");
  extra.AddComponent<LevelLoader>();
  // The loader goes with its whole object, which is gone once the frame has run.
  w.engine.RunFrame(1.0f / 60);
  EXPECT_EQ(LevelLoader::instance.get(), first);
  EXPECT_EQ(w.engine.FindByName("Extra"), nullptr);
}

}  // namespace
}  // namespace qm
