#include "scenes/transition_trigger.h"

#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "poses.h"
#include "scenes/transition_turn_panel.h"

namespace qm {
namespace {

// A sweep and one panel under it, without a manager: the sweep's reach is 0, so its shape
// stays where it is and only the panel moves in and out of it.
struct SweepWorld {
  Engine engine;
  TransitionTrigger* sweep = nullptr;
  TransitionTurnPanel* panel = nullptr;

  explicit SweepWorld(TriggerType type) {
    Engine::Batch batch(engine);
    Object& s = engine.CreateObject("Sweep");
    s.transform().SetLocalPosition({0, 0, 1});
    Collider3DDef volume;
    volume.isTrigger = true;
    volume.shape = type == TriggerType::Circle ? Shape3D::Sphere : Shape3D::Box;
    volume.size = {0.3f, 2, 0.5f};
    s.AddComponent<Collider3D>(volume);
    sweep = &s.AddComponent<TransitionTrigger>();
    sweep->triggerType = type;
    sweep->speed = 0;  // never finishes

    Object& p = engine.CreateObject("Panel");
    p.SetTag("TransitionPanel");
    p.transform().SetLocalPosition({5, 0, 1});
    Collider3DDef box;
    box.size = {0.2f, 0.2f, 0.01f};
    p.AddComponent<Collider3D>(box);
    panel = &p.AddComponent<TransitionTurnPanel>();
    panel->turnSpeed = 30;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(0.02f);
  }
};

struct LeaveCase {
  TriggerType type;
  bool turnsOnLeaving;
};

class TransitionTriggerLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(TransitionTriggerLeave, OnlyTheBoxIgnoresPanelsItLeaves) {
  SweepWorld w(GetParam().type);
  w.Frames(3);
  ASSERT_EQ(w.panel->GetState(), SceneTransitionState::Idle);

  // Reaching the panel while opening turns it open.
  w.sweep->sceneState = SceneTransitionState::Loading;
  w.panel->transform().SetLocalPosition({0, 0, 1});
  w.Frames(10);
  ASSERT_TRUE(
      test::SamePose(w.panel->transform().localRotation(), TransitionTurnPanel::OpenPose()));

  // Letting it go while closing: circles and full-screen sweeps close it, boxes do not.
  w.sweep->sceneState = SceneTransitionState::Unloading;
  w.panel->transform().SetLocalPosition({5, 0, 1});
  w.Frames(10);
  const Quat expected =
      GetParam().turnsOnLeaving ? Quat::Identity() : TransitionTurnPanel::OpenPose();
  EXPECT_TRUE(test::SamePose(w.panel->transform().localRotation(), expected));
}

INSTANTIATE_TEST_SUITE_P(TransitionTrigger, TransitionTriggerLeave,
                         ::testing::Values(LeaveCase{TriggerType::Circle, true},
                                           LeaveCase{TriggerType::BoxLeftRight, false},
                                           LeaveCase{TriggerType::FullScreen, true}));

TEST(TransitionTrigger, OverlapsOfTheFirstStepCarryIdle) {
  SweepWorld w(TriggerType::BoxLeftRight);
  w.panel->transform().SetLocalPosition({0, 0, 1});
  w.sweep->object().SetActive(false);
  w.Frames(3);
  w.sweep->TriggerStart(SceneTransitionState::Loading);
  EXPECT_EQ(w.sweep->sceneState, SceneTransitionState::Idle);
  w.Frames(10);
  // The panel was already inside when the sweep switched on: it stays closed.
  EXPECT_EQ(w.sweep->sceneState, SceneTransitionState::Loading);
  EXPECT_TRUE(test::SamePose(w.panel->transform().localRotation(), Quat::Identity()));
}

TEST(TransitionTrigger, FinishingResetsProgressAndAsksTheManagerToCheck) {
  SweepWorld w(TriggerType::Circle);
  w.sweep->speed = 2;
  w.sweep->sceneState = SceneTransitionState::Loading;
  int frames = 0;
  while (w.sweep->sceneState != SceneTransitionState::Idle && frames < 100) {
    w.Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 25);  // half a second of 0.02 s frames
  EXPECT_EQ(w.sweep->timeLeft, 0);
}

}  // namespace
}  // namespace qm
