/*
 * Checks how a transition panel turns between closed and open, one physics step at a time. Each
 * test sets the panel's state by hand, steps a world that holds one panel and compares the pose.
 * The panel returns to Idle by itself once a turn has arrived.
 */
#include "scenes/transition_turn_panel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/core.h"
#include "poses.h"

namespace qm {
namespace {

// The angle about the panel's diagonal, degrees, signed.
float TurnAngle(Quat q) { return 2 * std::atan2(q.x * std::sqrt(2.0f), q.w) * mathf::kRad2Deg; }

struct PanelWorld {
  Engine engine;
  TransitionTurnPanel* panel = nullptr;
  explicit PanelWorld(float turnSpeed) {
    panel = &engine.CreateObject("Panel").AddComponent<TransitionTurnPanel>();
    panel->turnSpeed = turnSpeed;
  }
  void Step() {
    // Rounding can leave a frame just short of a physics step, so frames run until the count
    // rises.
    const uint64_t before = engine.physicsStepCount();
    while (engine.physicsStepCount() == before) engine.RunFrame(engine.fixedDeltaTime());
    ASSERT_EQ(engine.physicsStepCount(), before + 1);
  }
};

// A quarter turn about the x = y diagonal: x and y are 0.7071 * 0.7071 = 0.5.
TEST(TransitionTurnPanel, OpenPoseIsTheQuaternionHalfHalfZeroRootHalf) {
  const Quat open = TransitionTurnPanel::OpenPose();
  EXPECT_NEAR(open.x, 0.5f, 1e-4f);
  EXPECT_NEAR(open.y, 0.5f, 1e-4f);
  EXPECT_NEAR(open.z, 0.0f, 1e-4f);
  EXPECT_NEAR(open.w, 0.7071f, 1e-4f);
}

TEST(TransitionTurnPanel, TurnSpeed25OpensInFiveStepsAndClosesInFive) {
  PanelWorld w(25);
  w.Step();  // a new panel settles closed
  ASSERT_EQ(w.panel->GetState(), SceneTransitionState::Idle);
  EXPECT_TRUE(test::SamePose(w.panel->transform().localRotation(), Quat::Identity()));

  w.panel->sceneState = SceneTransitionState::Loading;
  // The open pose is at 90 degrees: the fourth step overshoots to 100 and the fifth lands on the
  // pose.
  for (float angle : {25.0f, 50.0f, 75.0f, 100.0f}) {
    w.Step();
    EXPECT_NEAR(TurnAngle(w.panel->transform().localRotation()), angle, 1e-3f);
    EXPECT_EQ(w.panel->GetState(), SceneTransitionState::Loading);
  }
  w.Step();
  EXPECT_TRUE(
      test::SamePose(w.panel->transform().localRotation(), TransitionTurnPanel::OpenPose()));
  EXPECT_EQ(w.panel->GetState(), SceneTransitionState::Idle);

  w.panel->sceneState = SceneTransitionState::Unloading;
  // Closing starts from exactly 90, not 100, and passes zero by 10 degrees before it settles.
  for (float angle : {65.0f, 40.0f, 15.0f, -10.0f}) {
    w.Step();
    EXPECT_NEAR(TurnAngle(w.panel->transform().localRotation()), angle, 1e-3f);
    EXPECT_EQ(w.panel->GetState(), SceneTransitionState::Unloading);
  }
  w.Step();
  EXPECT_TRUE(test::SamePose(w.panel->transform().localRotation(), Quat::Identity()));
  EXPECT_EQ(w.panel->GetState(), SceneTransitionState::Idle);
}

TEST(TransitionTurnPanel, IdlePanelKeepsItsPose) {
  PanelWorld w(25);
  // Set before the first step, so that no settling turn touches the open pose given next.
  w.panel->sceneState = SceneTransitionState::Idle;
  w.panel->transform().SetLocalRotation(TransitionTurnPanel::OpenPose());
  for (int i = 0; i < 3; ++i) w.Step();
  EXPECT_TRUE(
      test::SamePose(w.panel->transform().localRotation(), TransitionTurnPanel::OpenPose()));
}

}  // namespace
}  // namespace qm
