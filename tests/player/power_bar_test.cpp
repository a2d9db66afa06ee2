/*
 * Checks a power bar that shows one sprite per level and blinks while full. The fixture puts a
 * sprite renderer and the bar on one object and gives the bar six images, for levels 0 to 5. The
 * tests set a level or the full state, step the engine where time matters, and read the result
 * back from the renderer.
 */
#include "player/power_bar.h"

#include <gtest/gtest.h>

#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

class PowerBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Emptied first so that a test's warning count starts at zero.
    Log::Clear();
    for (int i = 0; i <= 5; ++i) {
      images.push_back(&test::SolidSprite(atlas, "PowerBar_" + std::to_string(i), 43, 9));
    }
    Object& o = engine.CreateObject("PowerBar");
    renderer = &o.AddComponent<SpriteRenderer>();
    bar = &o.AddComponent<PowerBar>();
    bar->PowerLevelImages = images;
    bar->blinkSpeed = 1.5f;
  }

  // With blinkSpeed 1.5, v reaches 1 at 2/3 s and alpha is 0.5; at 1 s the 1.5 folds back to 0.5,
  // which gives 0.75.
  static float ExpectedAlpha(float blinkSpeed, float time) {
    // PingPong(v, 1) is a triangle wave; SmoothStep(1, 0.5, t) = 1 - 0.5 (3t² - 2t³).
    float v = std::fmod(blinkSpeed * time, 2.0f);
    if (v > 1) v = 2 - v;
    return 1.0f - 0.5f * (3 * v * v - 2 * v * v * v);
  }

  Engine engine;
  SpriteAtlas atlas;
  std::vector<const Sprite*> images;
  SpriteRenderer* renderer = nullptr;
  PowerBar* bar = nullptr;
};

TEST_F(PowerBarTest, ShowsTheImageOfEachLevel) {
  EXPECT_EQ(bar->sr, renderer);
  for (int level : {0, 3, 5, 1}) {
    bar->SetPowerLevel(level);
    EXPECT_EQ(renderer->sprite(), images[size_t(level)]) << level;
  }
  EXPECT_EQ(&bar->GetTransform(), &bar->object());
}

TEST_F(PowerBarTest, LevelWithoutImageKeepsTheLastOneAndWarns) {
  bar->SetPowerLevel(2);
  // 6 and -1 lie just outside either end of the images, and each call adds one warning.
  bar->SetPowerLevel(6);
  bar->SetPowerLevel(-1);
  EXPECT_EQ(renderer->sprite(), images[2]);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 2u);
}

TEST_F(PowerBarTest, BlinksWhileFullBetweenOpaqueAndHalfTransparent) {
  test::RunFrames(engine, 3);
  EXPECT_EQ(renderer->color(), Color::White());  // not full: no blinking
  bar->SetAnimationState(true);
  float lowest = 1;
  for (int i = 0; i < 90; ++i) {
    engine.RunFrame(test::kFrame);
    const float a = renderer->color().a;
    EXPECT_NEAR(a, ExpectedAlpha(1.5f, engine.time()), 1e-4f);
    lowest = std::min(lowest, a);
  }
  EXPECT_LT(lowest, 0.51f);  // the 1.5 s span passes a full half-transparent moment
}

TEST_F(PowerBarTest, StoppingMidBlinkMakesItOpaqueAndKeepsIt) {
  bar->SetAnimationState(true);
  test::RunFrames(engine, 20);
  // Proves the blink is under way; on an opaque bar the checks for white below would pass without
  // a reset.
  ASSERT_LT(renderer->color().a, 0.99f);
  bar->SetAnimationState(false);
  EXPECT_FALSE(bar->isFull);
  EXPECT_EQ(renderer->color(), Color::White());
  test::RunFrames(engine, 10);
  EXPECT_EQ(renderer->color(), Color::White());
}

}  // namespace
}  // namespace qm
