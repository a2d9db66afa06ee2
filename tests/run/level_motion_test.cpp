/*
 * Checks what turns level speed into movement and movement into score. The LevelMover tests set a
 * game state, run frames and read the body's velocity or the snapped position. The
 * DistanceScoreCalc test has no mover: it places the counter by hand and reads the score that
 * arrives in GameManager.
 */
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "run/distance_score_calc.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "run/level_mover.h"

namespace qm {
namespace {

TEST(LevelMover, RoundWorksInSinglePrecisionHalfToEven) {
  struct Case {
    float value;
    int digits;
    float rounded;
  };
  // Ties go to the even neighbour: 0.125 is 12.5 hundredths and becomes 0.12. The 2.675 row
  // depends on single precision: the float lies just below 2.675, but times 100 it rounds to
  // exactly 267.5, a tie that goes to 268, while double precision would stay below the tie and
  // give 2.67.
  const Case cases[] = {{1.005f, 2, 1.0f},  {2.675f, 2, 2.68f}, {0.125f, 2, 0.12f},
                        {2.5f, 0, 2.0f},    {3.5f, 0, 4.0f},    {-2.5f, 0, -2.0f},
                        {1.234f, 2, 1.23f}, {7.126f, 2, 7.13f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(LevelMover::Round(c.value, c.digits), c.rounded) << c.value;
}

struct MotionScene {
  Engine engine;
  GameManager* game = nullptr;
  LevelManager* level = nullptr;
  LevelMover* mover = nullptr;
  Rigidbody2D* body = nullptr;
  MotionScene() {
    Engine::Batch batch(engine);
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    game->m_TimeToStart = 100;  // the countdown lasts through the test unless a state is set
    level = &engine.CreateObject("LevelManager").AddComponent<LevelManager>();
    Object& view = engine.CreateObject("View");
    // Without gravity nothing but the mover sets the body's velocity, so y can be expected to stay
    // 0.
    body = &view.AddComponent<Rigidbody2D>(BodyDef{.gravityScale = 0});
    mover = &view.AddComponent<LevelMover>();
    mover->gameSpeed = 0.8f;
    mover->menuSpeed = 0.3f;
  }
};

TEST(LevelMover, SpeedFollowsTheStateAndTheLevelSpeed) {
  MotionScene s;
  s.engine.RunFrame(0.02f);  // Starting -> Countdown, level speed 0
  EXPECT_EQ(s.game->gameState(), GameState::Countdown);
  EXPECT_FLOAT_EQ(s.mover->curMoveSpeed, 0);
  s.level->SetLevelSpeed(1.5f);
  s.engine.RunFrame(0.02f);
  EXPECT_FLOAT_EQ(s.body->velocity().x, 0);  // the countdown holds the view
  struct Case {
    GameState state;
    float speed;
  };
  // The level speed of 1.5 differs from gameSpeed and menuSpeed, so each result shows its source.
  // Finished stands between two other states to prove that the speed returns from menuSpeed to the
  // level speed.
  const Case cases[] = {{GameState::Running, 1.5f},
                        {GameState::Finished, 0.3f},
                        {GameState::Paused, 1.5f},
                        {GameState::SwipeTutorialPause, 1.5f}};
  for (const Case& c : cases) {
    s.game->SetGameState(c.state);
    s.engine.RunFrame(0.02f);
    EXPECT_FLOAT_EQ(s.body->velocity().x, c.speed) << GameStateName(c.state);
    EXPECT_FLOAT_EQ(s.body->velocity().y, 0);
  }
}

TEST(LevelMover, SnapsToThePixelGridBehindTheGameOverScreen) {
  MotionScene s;
  s.game->SetGameState(GameState::Finished);
  s.engine.RunFrame(0.02f);
  for (int i = 0; i < 7; ++i) s.engine.RunFrame(0.013f);
  const float x = s.mover->transform().position().x;
  // A view that stood still would pass the next check, since 0 equals its own rounding.
  EXPECT_GT(x, 0);
  EXPECT_FLOAT_EQ(x, LevelMover::Round(x, 2));
}

TEST(DistanceScoreCalc, PaysWholeStepsAndDropsTheRest) {
  Engine engine;
  Object& counter = engine.CreateObject("Counter");
  GameManager* game = nullptr;
  {
    Engine::Batch batch(engine);
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    counter.AddComponent<DistanceScoreCalc>().travelDistanceStep = 0.25f;
  }
  game->SetGameState(GameState::Running);
  struct Move {
    float x;
    int score;
  };
  // 0.25 exactly pays one; 0.625 more pays two and the next step starts at 0.875.
  const Move moves[] = {{0.125f, 0}, {0.25f, 1}, {0.875f, 3}, {1.0f, 3}, {1.125f, 4}};
  // These positions are exact in binary, so the comparison at a full step has no rounding error.
  // The row at 1.0 shows the rest being dropped: counted from 0 it would be the fourth step, but
  // from 0.875 it is only 0.125 and pays nothing.
  for (const Move& m : moves) {
    counter.transform().SetPosition({m.x, 0, 0});
    engine.RunFrame(0.02f);
    EXPECT_EQ(game->score, m.score) << m.x;
  }
}

}  // namespace
}  // namespace qm
