/*
 * Checks the life of a trail pixel: an object pool hands it out, it starts at a position, its
 * colour follows the time it has left, and it goes back to the pool when that runs out. Build
 * makes the game and the pool, so it has to come before Lay, which takes a pixel and starts it.
 * The tests that need a profile make it before Build.
 */
#include "player/trail_pixel.h"

#include <gtest/gtest.h>

#include "platform/core/object_pool.h"
#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

constexpr Color kTemplateStart{0.2f, 0.9f, 0.1f, 1};
// Not the fourth power of the start colour (0.2 would give 0.0016, not 0.1), so a derived target
// can be told from the template's own.
constexpr Color kTemplateTarget{0.1f, 0.4f, 0.05f, 1};

Template TrailPixelTemplate(float fadeOutTime) {
  // The lambda outlives this call, so it holds fadeOutTime by value; a reference would dangle.
  return {"TrailPixel", [fadeOutTime](Object& root) {
            root.AddComponent<SpriteRenderer>();
            auto& pixel = root.AddComponent<TrailPixel>();
            pixel.fadeOutTime = fadeOutTime;
            pixel.startColor = kTemplateStart;
            pixel.targetColor = kTemplateTarget;
          }};
}

class TrailPixelTest : public ::testing::Test {
 protected:
  void Build(float fadeOutTime, GameState state = GameState::Running) {
    game = &test::MakeGame(engine, state);
    Engine::Batch batch(engine);
    pool = &engine.CreateObject("TrailPool").AddComponent<ObjectPool>();
    pool->objTemplate = TrailPixelTemplate(fadeOutTime);
  }

  TrailPixel& Lay(Vec3 pos) {
    auto* pixel = pool->GetObject().GetComponent<TrailPixel>();
    pixel->StartTrail(pos);
    return *pixel;
  }

  static Color ColorOf(const TrailPixel& p) { return p.render->color(); }

  Engine engine;
  GameManager* game = nullptr;
  ObjectPool* pool = nullptr;
};

TEST_F(TrailPixelTest, CustomBodyColourDarkensToItsFourthPower) {
  test::MakeProfile(engine, true, {0.5f, 1, 0.2f, 1});
  Build(4);
  TrailPixel& pixel = Lay({1, 2, 0});
  engine.RunFrame(test::kFrame);
  // 0.5 to the fourth is 0.0625 and 0.2 to the fourth is 0.0016, while a channel at 1 stays at 1.
  test::ExpectColorNear(pixel.targetColor, {0.0625f, 1, 0.0016f, 1}, 1e-6f);
  EXPECT_EQ(pixel.startColor, Color(0.5f, 1, 0.2f, 1));
  EXPECT_EQ(ColorOf(pixel), Color(0.5f, 1, 0.2f, 1));
}

TEST_F(TrailPixelTest, WithoutCustomColoursKeepsTheTemplateColours) {
  test::MakeProfile(engine, false, {0.5f, 1, 0.2f, 1});
  Build(4);
  TrailPixel& pixel = Lay({0, 0, 0});
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(pixel.startColor, kTemplateStart);
  EXPECT_EQ(pixel.targetColor, kTemplateTarget);
  EXPECT_EQ(ColorOf(pixel), kTemplateStart);
}

TEST_F(TrailPixelTest, FourSecondLifeHoldsShiftsStaysAndGoesBackToThePool) {
  Build(4);
  TrailPixel& pixel = Lay({0.37f, -0.5f, 0});
  EXPECT_EQ(pixel.transform().position(), Vec3(0.37f, -0.5f, 0));
  EXPECT_EQ(pixel.timeLeft, 4);
  // Frames of 0.05 s: 20 per second.
  test::RunFrames(engine, 19, 0.05f);  // 0.95 s
  EXPECT_EQ(ColorOf(pixel), kTemplateStart);
  test::RunFrames(engine, 10, 0.05f);  // 1.45 s: half way
  // 2.55 s are left, and the part above 2 s is the share of the start colour, 0.55. That share is
  // 1 with 3 s left and 0 with 2 s left.
  test::ExpectColorNear(ColorOf(pixel), mathf::Lerp(kTemplateTarget, kTemplateStart, 0.55f), 1e-4f);
  test::RunFrames(engine, 11, 0.05f);  // 2.0 s
  test::ExpectColorNear(ColorOf(pixel), kTemplateTarget, 1e-4f);
  test::RunFrames(engine, 38, 0.05f);  // 3.9 s
  test::ExpectColorNear(ColorOf(pixel), kTemplateTarget, 1e-4f);
  EXPECT_TRUE(pixel.object().activeSelf());
  test::RunFrames(engine, 3, 0.05f);  // past 4 s
  EXPECT_FALSE(pixel.object().activeSelf());
  EXPECT_EQ(&Lay({0, 0, 0}), &pixel);  // handed out again
  // Still one object: the second request reused the finished pixel and the pool did not grow.
  EXPECT_EQ(pool->pooledObjs.size(), 1u);
}

TEST_F(TrailPixelTest, ShortAndLongLivesJumpOrKeepTheStartColour) {
  struct Case {
    float fadeOutTime;
    Color afterTwoSeconds;
  };
  for (const Case c :
       {Case{3, kTemplateTarget}, Case{2.5f, kTemplateTarget}, Case{5, kTemplateStart}}) {
    // Each case has its own engine and pool, so a pixel with another case's life cannot be handed
    // out. The inner block closes the batch before the pool is asked for a pixel.
    Engine local;
    ObjectPool* p = nullptr;
    {
      test::MakeGame(local, GameState::Running);
      Engine::Batch batch(local);
      p = &local.CreateObject("Pool").AddComponent<ObjectPool>();
      p->objTemplate = TrailPixelTemplate(c.fadeOutTime);
    }
    auto* pixel = p->GetObject().GetComponent<TrailPixel>();
    pixel->StartTrail({0, 0, 0});
    test::RunFrames(local, 36, 0.05f);  // 1.8 s: inside the second second of every life here
    // The lives have 1.2 s, 0.7 s and 3.2 s left here: the first two are below 2 s and show the
    // target, the last is above 3 s and still shows the start colour.
    test::ExpectColorNear(pixel->render->color(), c.afterTwoSeconds, 1e-4f);
  }
}

TEST_F(TrailPixelTest, FreezesWhileTheRunIsNotRunning) {
  Build(4, GameState::Paused);
  TrailPixel& pixel = Lay({0, 0, 0});
  // 10 s of frames, well past the 4 s life, so a timer that ran while paused would have ended the
  // pixel.
  test::RunFrames(engine, 200, 0.05f);
  EXPECT_EQ(pixel.timeLeft, 4);
  EXPECT_TRUE(pixel.object().activeSelf());
  game->SetGameState(GameState::Running);
  test::RunFrames(engine, 10, 0.05f);
  EXPECT_NEAR(pixel.timeLeft, 3.5f, 1e-4f);
  game->SetGameState(GameState::Finished);
  test::RunFrames(engine, 10, 0.05f);
  EXPECT_NEAR(pixel.timeLeft, 3.5f, 1e-4f);
}

TEST_F(TrailPixelTest, TakesTheBodyColourAgainEachTimeItIsHandedOut) {
  PlayerProperties& profile = test::MakeProfile(engine, true, {0.5f, 1, 0.2f, 1});
  Build(1);
  TrailPixel& pixel = Lay({0, 0, 0});
  // 1.25 s outlasts the 1 s life, so the next Lay gets this same pixel back.
  test::RunFrames(engine, 25, 0.05f);
  ASSERT_FALSE(pixel.object().activeSelf());
  profile.bodyColor = {0.3f, 0.3f, 0.9f, 1};
  EXPECT_EQ(&Lay({0, 0, 0}), &pixel);
  // Read before another frame runs: the new body colour is in place as soon as the pixel is laid.
  EXPECT_EQ(ColorOf(pixel), Color(0.3f, 0.3f, 0.9f, 1));
  // A target derived again from the new body colour would have 0.0081 in red.
  test::ExpectColorNear(pixel.targetColor, {0.0625f, 1, 0.0016f, 1}, 1e-6f);  // set once only
}

}  // namespace
}  // namespace qm
