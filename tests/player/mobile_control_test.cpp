/*
 * Checks how touches become jump requests and swipes, by feeding finger events to the input and
 * running frames. The control picks up a fed event in the next frame, and the player acts on the
 * jump request one frame later. The screen width sets the swipe distance, and the game state
 * decides whether a touch counts.
 */
#include "player/mobile_control.h"

#include <gtest/gtest.h>

#include "platform/device/device.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

TEST(MobileControl, SwipeIsTwoAndAHalfPercentOfTheScreenWidth) {
  GameRun run(test::StepRun(2400, 1080));
  auto* control = run.engine.FindObjectOfType<MobileControl>();
  run.StartRunning();
  // 2400 x 0.025 is 60 pixels, and the limit itself counts: from x 100, a move to 159 is 59 and
  // too short, while 160 is exactly 60.
  EXPECT_FLOAT_EQ(control->pixelDistToDetect, 60);
  run.input().FeedFinger(0, FingerAction::Down, {100, 500});
  run.Frames(1);
  EXPECT_TRUE(control->fingerDown);
  EXPECT_TRUE(run.player()->jumpDesired);  // a new touch is a jump request, taken next step
  run.Frames(1);
  EXPECT_TRUE(run.player()->jumping);
  run.input().FeedFinger(0, FingerAction::Move, {159, 500});
  run.Frames(1);
  EXPECT_FALSE(control->swipeDetected());
  run.input().FeedFinger(0, FingerAction::Move, {160, 500});
  run.Frames(1);
  EXPECT_TRUE(control->swipeDetected());
  run.input().FeedFinger(0, FingerAction::Up, {160, 500});
  run.Frames(1);
  EXPECT_FALSE(control->fingerDown);
}

TEST(MobileControl, AsksTheDeviceForAutomaticRotationOnCreation) {
  Engine engine;
  Device& device = engine.AddService<Device>(engine, nullptr);
  EXPECT_FALSE(device.autoRotation());
  // No batch is open and no frame runs, so the request has to be made while the component is being
  // added.
  engine.CreateObject("MobileControl").AddComponent<MobileControl>();
  EXPECT_TRUE(device.autoRotation());
}

TEST(MobileControl, TouchesOutsideARunAreIgnored) {
  GameRun run(test::StepRun());
  auto* control = run.engine.FindObjectOfType<MobileControl>();
  for (int i = 0; i < 600 && run.state() != GameState::Countdown; ++i) run.Frames(1);
  ASSERT_EQ(run.state(), GameState::Countdown);
  run.input().FeedFinger(0, FingerAction::Down, {100, 100});
  run.Frames(1);
  EXPECT_FALSE(control->fingerDown);
  EXPECT_FALSE(run.player()->attacking);
  EXPECT_FALSE(run.player()->jumpDesired);
  EXPECT_EQ(run.state(), GameState::Countdown);
}

TEST(MobileControl, ASecondFingerAlsoRequestsAJump) {
  GameRun run(test::StepRun());
  run.StartRunning();
  // This finger is never lifted, so the second touch has to count as new while the first is still
  // down.
  run.input().FeedFinger(0, FingerAction::Down, {100, 100});
  run.Frames(30);  // jumped, landed and out of the lock-out
  for (int i = 0; i < 100 && !run.player()->onGround; ++i) run.Frames(1);
  ASSERT_FALSE(run.player()->jumping);
  run.input().FeedFinger(1, FingerAction::Down, {300, 100});
  run.Frames(2);
  EXPECT_TRUE(run.player()->jumping);
}

}  // namespace
}  // namespace qm
