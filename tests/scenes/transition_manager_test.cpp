/*
 * Checks the panel transition from grid to finished sweep. TransitionManager makes a grid of
 * panels in the first frame, then moves from Startup through Loading to Idle while a
 * TransitionTrigger sweeps over the panels and turns them; a closing runs the same way through
 * Unloading. Tests that change the grid or the list of sweeps must do so before the frame that
 * uses them. Time advances by frames of 1/60 s through FlowWorld.
 */
#include "scenes/transition_manager.h"

#include <gtest/gtest.h>

#include "flow_scene.h"
#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "poses.h"
#include "scenes/transition_trigger.h"
#include "scenes/transition_turn_panel.h"

namespace qm {
namespace {

using test::FlowWorld;

void ExpectNear(Vec3 actual, Vec3 expected) {
  // A failure is reported at these lines and not at the caller's, so look at the values to tell
  // which panel is off.
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(TransitionManager, WorkedExampleIsA136PanelCheckerboardWithColor1AtTheLowerLeft) {
  FlowWorld w;
  test::BuildFlowScene(w.engine);
  // Has to be set before the first frame, when the grid is made from it.
  w.manager().panelsVertical = 8;  // the worked example's rows (the game's scenes use more)
  w.engine.RunFrame(1.0f / 60);
  TransitionManager& m = w.manager();
  // The screen of 2400 x 1080 is 6 times the 400 x 180 reference. Eight rows make panels of 1080 /
  // 8 = 135 pixels, and 2400 / 135 = 17.8 is cut to 17 columns. In reference pixels a panel is 135
  // / 6 = 22.5, so the grid is 17 x 22.5 = 382.5 wide.
  EXPECT_FLOAT_EQ(m.pixelRatio, 6);
  EXPECT_FLOAT_EQ(m.panelSize.x, 135);
  EXPECT_FLOAT_EQ(m.panelSize.y, 135);
  EXPECT_EQ(m.panelsHorizontal, 17);
  EXPECT_FLOAT_EQ(m.screenSize.x, 382.5f);
  EXPECT_FLOAT_EQ(m.screenSize.y, 180);

  const auto& panels = m.panelPool->object().children();
  ASSERT_EQ(panels.size(), 136u);
  // Made column by column, each column from the bottom row up.
  const auto at = [&](int x, int y) -> Object& { return *panels[size_t(x * 8 + y)]; };
  // The grid is centred, at 100 reference pixels to the unit: its left edge is -3.825 / 2 =
  // -1.9125 and its bottom -0.9. Columns and rows follow every 0.225, so column 16 stands at
  // -1.9125 + 3.6 = 1.6875.
  ExpectNear(at(0, 0).transform().localPosition(), {-1.9125f, -0.9f, 1});
  ExpectNear(at(1, 0).transform().localPosition(), {-1.6875f, -0.9f, 1});
  ExpectNear(at(16, 7).transform().localPosition(), {1.6875f, 0.675f, 1});
  ExpectNear(at(16, 7).transform().localScale(), {22.5f, 22.5f, 1});
  for (int x = 0; x < 17; ++x) {
    for (int y = 0; y < 8; ++y) {
      const SpriteRenderer* sprite = at(x, y).GetComponentInChildren<SpriteRenderer>(true);
      ASSERT_NE(sprite, nullptr);
      EXPECT_EQ(sprite->color(), (x + y) % 2 == 0 ? m.color1 : m.color2) << x << "," << y;
    }
  }
  // With equal colours the checkerboard test above would prove nothing.
  EXPECT_NE(m.color1, m.color2);

  // The sweep that opens the scene reaches 0.7 of the grid's width.
  w.RunSeconds(0.1f);
  // Stays 0 if no sweep is active, which fails the check below. The grid is 3.825 units wide, and
  // 0.7 of that is 2.6775.
  float reach = 0;
  for (TransitionTrigger* t : m.transitions) {
    if (t->object().activeSelf()) reach = t->extendedHorizontalScreenSize;
  }
  EXPECT_NEAR(reach, 2.6775f, 1e-5f);
}

TEST(TransitionManager, TransitionRunningUntilTheFirstOpeningEnds) {
  FlowWorld w;
  test::BuildFlowScene(w.engine);
  TransitionManager& m = w.manager();
  EXPECT_EQ(m.transitionState, SceneTransitionState::Startup);
  EXPECT_TRUE(m.TransitionRunning());
  w.engine.RunFrame(1.0f / 60);
  EXPECT_TRUE(m.panelPool->object().activeSelf());  // the panels cover the scene's start
  ASSERT_TRUE(w.RunUntil([&] { return m.transitionState == SceneTransitionState::Loading; }));
  EXPECT_GE(w.engine.time(), 0.05f);
  EXPECT_TRUE(m.TransitionRunning());

  ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
  EXPECT_EQ(m.transitionState, SceneTransitionState::Idle);
  // Once the scene is open the panels are switched off as a group, through the pool's object.
  EXPECT_FALSE(m.panelPool->object().activeSelf());
  for (TransitionTrigger* t : m.transitions) EXPECT_FALSE(t->object().activeSelf());
  EXPECT_FALSE(m.CheckPanelsIdle);
}

TEST(TransitionManager, EveryPanelIsOpenAfterTheOpeningAndClosedAfterTheClosing) {
  // Every sweep shape, forced in turn, must turn the whole grid both ways.
  for (size_t shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    FlowWorld w;
    test::BuildFlowScene(w.engine);
    TransitionManager& m = w.manager();
    TransitionTrigger* only = m.transitions[shape];
    for (TransitionTrigger* t : m.transitions) {
      if (t != only) t->object().SetActive(false);
    }
    // With one entry left, both the opening and the closing have to use this shape.
    m.transitions = {only};
    w.engine.RunFrame(1.0f / 60);
    // No random waits, so the end of the sweep finds every panel turned.
    for (Object* p : m.panelPool->object().children()) {
      // Must come after the first frame, which makes the panels, and before the opening starts at
      // 0.05 s; one frame of 1/60 s falls between the two.
      p->GetComponent<TransitionTurnPanel>()->maxWait = 0;
    }
    ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
    for (Object* p : m.panelPool->object().children()) {
      EXPECT_TRUE(test::SamePose(p->transform().localRotation(), TransitionTurnPanel::OpenPose()))
          << p->name();
    }
    // The same panels are turned back, so this half also needs the opening above to have ended.
    m.TransitionPanelFlipUnload();
    ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
    EXPECT_TRUE(m.panelPool->object().activeSelf());  // closed panels stay on screen
    for (Object* p : m.panelPool->object().children()) {
      EXPECT_TRUE(test::SamePose(p->transform().localRotation(), Quat::Identity())) << p->name();
    }
  }
}

TEST(TransitionManager, SceneWithoutSweepsStillOpensAndSaysWhy) {
  FlowWorld w;
  test::BuildFlowScene(w.engine);
  TransitionManager& m = w.manager();
  for (TransitionTrigger* t : m.transitions) t->object().SetActive(false);
  m.transitions.clear();
  // The warning comes when the opening looks for a sweep, so the log is cleared before any frame
  // runs.
  Log::Clear();
  // 30 frames are half a second: without sweeps the manager must give up soon and not hold the
  // panels shut.
  ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }, 30));
  EXPECT_TRUE(
      Log::Contains(LogLevel::Warning, "TransitionManager: no transition triggers in the scene"));
  EXPECT_FALSE(m.panelPool->object().activeSelf());
}

TEST(TransitionManager, ScreenLowerThanTheReferenceStillGetsOneZoomStep) {
  FlowWorld w;
  // 120 rows are less than the reference's 180, so a whole-number zoom would come to 0 and the
  // panels to no size; it is held at 1. The panel height then follows from the reference and not
  // from the screen, which would give 120 / 8 = 15.
  w.engine.GetService<Renderer>()->SetScreenSize(300, 120);
  test::BuildFlowScene(w.engine);
  w.manager().panelsVertical = 8;
  w.engine.RunFrame(1.0f / 60);
  TransitionManager& m = w.manager();
  EXPECT_FLOAT_EQ(m.panelSize.y, 22.5f);  // 180 x 1 / 8
  EXPECT_EQ(m.panelsHorizontal, 13);      // 300 / 22.5
  EXPECT_EQ(m.panelPool->object().children().size(), 13u * 8u);
}

TEST(TransitionManager, WarmSceneClosesWithoutAllocating) {
  FlowWorld w;
  test::BuildFlowScene(w.engine);
  TransitionManager& m = w.manager();
  ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
  // One closing and opening with every sweep warms the routine frames and overlap lists.
  const std::vector<TransitionTrigger*> all = m.transitions;
  for (TransitionTrigger* t : all) {
    // Each sweep is warmed by itself, so whichever one the measured closing uses has already run.
    // The full list is kept in a copy because this line overwrites it.
    m.transitions = {t};
    m.TransitionPanelFlipUnload();
    ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
    m.TransitionPanelFlipLoad();
    ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
  }
  m.transitions = all;
  w.RunSeconds(1.5f);  // the loads the closings asked for (of no scene) are over
  // Read only after the list is restored and the pending loads are over, since both could allocate
  // and would be counted against the closing.
  const uint64_t before = AllocationCount();
  m.TransitionPanelFlipUnload();
  ASSERT_TRUE(w.RunUntil([&] { return !m.TransitionRunning(); }));
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace qm
