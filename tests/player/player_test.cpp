#include "player/player.h"

#include <gtest/gtest.h>

#include "run/level_manager.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

// Steps until the sensor has left the ground and found it again.
int StepsToLanding(GameRun& run) {
  int steps = 0;
  while (run.grounded() && steps < 200) {
    run.Frames(1);
    ++steps;
  }
  while (!run.grounded() && steps < 200) {
    run.Frames(1);
    ++steps;
  }
  return steps;
}

// Steps from a jump until the sensor finds the ground again (one run for just this).
int StepsFromJumpToLanding() {
  GameRun run(test::StepRun());
  run.StartRunning();
  run.player()->jumpDesired = true;
  return StepsToLanding(run);
}

// Steps from the start of the run until the glimmet runs off the first edge.
int StepsToFirstEdge() {
  GameRun run(test::StepRun());
  run.StartRunning();
  int steps = 0;
  while (run.grounded() && steps < 2000) {
    run.Frames(1);
    ++steps;
  }
  return steps;
}

TEST(Player, JumpClearsThreeAndAHalfTilesOfHeightAndFiveOfGap) {
  GameRun run(test::StepRun());
  run.StartRunning();
  const Vec3 start = run.player()->transform().position();
  run.player()->jumpDesired = true;
  float top = start.y;
  for (int steps = 0; steps < 200 && (steps < 5 || !run.grounded()); ++steps) {
    run.Frames(1);
    top = std::max(top, run.player()->transform().position().y);
  }
  const Vec3 end = run.player()->transform().position();
  EXPECT_NEAR((top - start.y) / 0.16f, 3.5f, 0.2f);
  EXPECT_NEAR((end.x - start.x) / 0.16f, 5.0f, 0.4f);
}

TEST(Player, JumpBufferHoldsATapMadeShortlyBeforeLanding) {
  const int landing = StepsFromJumpToLanding();
  struct Case {
    int stepsBefore;  // the tap is taken into the buffer this many steps before landing
    bool jumps;
  };
  // The request enters the buffer (0.2 s) at the step after the tap; the jump is taken at the
  // step after the one whose sensor found the ground. A tap 0.14 s or 0.16 s before that step
  // jumps; 0.24 s or 0.26 s before, the buffer has run out.
  const Case cases[] = {{8, true}, {9, true}, {13, false}, {14, false}};
  for (const Case& c : cases) {
    GameRun run(test::StepRun());
    run.StartRunning();
    run.player()->jumpDesired = true;
    run.Frames(landing - c.stepsBefore);
    EXPECT_FALSE(run.player()->jumping);
    run.player()->jumpDesired = true;
    run.Frames(c.stepsBefore + 2);
    EXPECT_EQ(run.player()->jumping, c.jumps) << c.stepsBefore << " steps ahead";
  }
}

TEST(Player, CoyoteTimeJumpsJustAfterLeavingAnEdge) {
  const int edge = StepsToFirstEdge();
  ASSERT_LT(edge, 2000) << "the start stages have a gap";
  struct Case {
    int stepsAfter;
    bool jumps;
  };
  const Case cases[] = {{1, true}, {4, true}, {7, false}, {10, false}};
  for (const Case& c : cases) {
    GameRun r(test::StepRun());
    r.StartRunning();
    r.Frames(edge + c.stepsAfter - 1);
    r.player()->jumpDesired = true;
    r.Frames(2);
    EXPECT_EQ(r.player()->jumping, c.jumps) << c.stepsAfter << " steps after the edge";
  }
}

TEST(Player, ATapDuringTheLockOutWaitsTwentySteps) {
  GameRun run(test::StepRun());
  run.StartRunning();
  run.player()->jumpDesired = true;
  run.Frames(1);  // the jump
  ASSERT_TRUE(run.player()->jumping);
  run.Frames(4);
  run.player()->jumpDesired = true;
  for (int step = 5; step < 20; ++step) {
    run.Frames(1);
    EXPECT_TRUE(run.player()->jumpDesired) << step;
  }
  run.Frames(1);
  EXPECT_FALSE(run.player()->jumping);
  EXPECT_FALSE(run.player()->jumpDesired);
  EXPECT_NEAR(run.player()->jumpBufferCounter, 0.2f, 1e-6);
}

TEST(Player, FreezesWithTheLevelSpeedAndGetsItsMotionBack) {
  GameRun run(test::StepRun());
  run.StartRunning();
  run.player()->jumpDesired = true;
  run.Frames(5);
  const Vec2 moving = run.player()->rig->velocity();
  ASSERT_GT(moving.y, 0);
  LevelManager::instance->SetLevelSpeed(0);
  EXPECT_EQ(run.player()->rig->velocity(), Vec2(0, 0));
  EXPECT_EQ(run.player()->lastVelocity, moving);
  EXPECT_FLOAT_EQ(run.player()->rig->gravityScale(), 0);
  LevelManager::instance->SetDefaultLevelSpeed();
  EXPECT_EQ(run.player()->rig->velocity(), moving);
  EXPECT_FLOAT_EQ(run.player()->rig->gravityScale(), 0.8f);
  // A change while moving stops the body once; the next step sets its running speed again.
  LevelManager::instance->SetLevelSpeed(2.4f);
  EXPECT_EQ(run.player()->rig->velocity(), Vec2(0, 0));
}

TEST(Player, LaggingBehindItsPlaceGetsTheBoost) {
  GameRun run(test::StepRun());
  run.StartRunning();
  const Player& p = *run.player();
  Vec3 at = p.transform().position();
  at.x = p.levelCenter->transform().position().x + p.minDistance - 0.01f;
  run.player()->transform().SetPosition(at);
  run.Frames(1);
  EXPECT_FLOAT_EQ(p.rig->velocity().x, 0.8f + p.BoostedMoveSpeed);
  run.player()->hyperspeedActive = true;  // no clamp to maxMoveSpeed in hyper speed
  run.player()->hyperSpeedEndTime = run.engine.time() + 10;  // and it is not over yet
  LevelManager::instance->SetLevelSpeed(2.4f);
  run.Frames(1);
  EXPECT_GE(p.rig->velocity().x, 2.4f);
}

TEST(Player, RoundIsTowardMinusInfinity) {
  EXPECT_FLOAT_EQ(Player::Round(1.239f, 2), 1.23f);
  EXPECT_FLOAT_EQ(Player::Round(-1.231f, 2), -1.24f);
  EXPECT_FLOAT_EQ(Player::Round(2.0f, 2), 2.0f);
}

}  // namespace
}  // namespace qm
