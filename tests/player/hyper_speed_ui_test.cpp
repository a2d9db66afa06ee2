/*
 * Checks the hyper speed button and its time bars on a small hand-built view. Both hang from a
 * pixel camera and find their places at the right edge in the first frame, so each test runs one
 * frame before it shows, hides or presses anything. ShowButton and HideButton then set the sign of
 * a speed that moves moveTime between 0, out of view, and 1, in view, as frames run. A press also
 * changes the level speed, so the test for it adds a game and a level manager.
 */
#include "player/hyper_speed_ui.h"

#include <gtest/gtest.h>

#include "player/hyper_speed_time_bar.h"
#include "run/level_manager.h"
#include "tests/screens/effects_test_util.h"
#include "ui/pixel_camera.h"

namespace qm {
namespace {

using ButtonState = HyperSpeedUI::ButtonState;

// A view centred on world x 0 on a 1600 x 900 screen: 180 game pixels high at a ratio of 5,
// nine panels of 100 screen pixels high and 16 across, so 320 game pixels (3.2 units) wide. One
// screen pixel is 0.002 world units: the point one pixel inside the corner is at x -1.598.
class HyperSpeedUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& renderer = engine.AddService<Renderer>(engine);
    renderer.SetScreenSize(1600, 900);
    // Stays open to the end of SetUp, so the references and speeds assigned after each
    // AddComponent are in place when it closes.
    Engine::Batch batch(engine);
    view = &engine.CreateObject("Main Camera");
    view->SetTag("MainCamera");
    view->AddComponent<Camera>();
    view->AddComponent<PixelPerfectCamera>(PixelPerfectCameraDef{.refResolutionX = 320});
    camera = &view->AddComponent<PixelCamera>(9);

    Object& button = engine.CreateObject("HyperSpeedButton", view);
    button.transform().SetLocalPosition({0, 0.55f, 1});
    buttonRenderer = &button.AddComponent<SpriteRenderer>();
    Object& label = engine.CreateObject("Label", &button);
    labelRenderer = &label.AddComponent<SpriteRenderer>();
    ui = &button.AddComponent<HyperSpeedUI>();
    ui->text = labelRenderer;
    ui->cam = camera;
    // Negative means towards out of view, which suits a button that starts hidden; ShowButton has
    // to turn the sign.
    ui->moveSpeed = -4;
    ui->blinkSpeed = 2;

    Object& group = engine.CreateObject("HyperSpeedTimeBars", view);
    group.transform().SetLocalPosition({0, -0.3f, 1});
    for (int i = 0; i < 2; ++i) {
      Object& bar = engine.CreateObject("Bar" + std::to_string(i), &group);
      bar.transform().SetLocalPosition({0.02f * float(i), 0, 0});
      bar.transform().SetLocalScale({2, 64, 1});
      bars.push_back(&bar);
    }
    timeBar = &group.AddComponent<HyperSpeedTimeBar>();
    timeBar->bars = bars;
    timeBar->cam = camera;
  }

  // Frames until the button stops sliding (bounded).
  int SlideToRest() {
    // A frame runs before the state is looked at, so a button already at rest gives 1, not 0. A
    // result of -1 means it was still sliding after 600 frames.
    for (int i = 1; i <= 600; ++i) {
      engine.RunFrame(test::kFrame);
      if (ui->buttonState == ButtonState::Visable || ui->buttonState == ButtonState::Hidden)
        return i;
    }
    return -1;
  }

  Engine engine;
  Object* view = nullptr;
  PixelCamera* camera = nullptr;
  SpriteRenderer* buttonRenderer = nullptr;
  SpriteRenderer* labelRenderer = nullptr;
  HyperSpeedUI* ui = nullptr;
  HyperSpeedTimeBar* timeBar = nullptr;
  std::vector<Object*> bars;
};

TEST_F(HyperSpeedUITest, PlacesButtonAndBarsAtTheRightEdgeAfterTheFirstFrame) {
  engine.RunFrame(test::kFrame);
  // Measured from x 1.598, the mirror of the corner point in the fixture's comment, the button is
  // 0.07 inside when shown (1.528) and 0.16 outside when hidden (1.758), and the bars are 0.01
  // inside (1.588).
  EXPECT_NEAR(ui->positionInview.x, 1.528f, 1e-5f);
  EXPECT_NEAR(ui->positionOutview.x, 1.758f, 1e-5f);
  EXPECT_EQ(ui->positionInview.y, 0.55f);  // y and z stay as placed
  EXPECT_EQ(ui->positionOutview.z, 1.0f);
  EXPECT_EQ(ui->transform().localPosition(), ui->positionOutview);
  EXPECT_EQ(ui->buttonState, ButtonState::Hidden);
  EXPECT_NEAR(timeBar->transform().localPosition().x, 1.588f, 1e-5f);
  EXPECT_EQ(timeBar->transform().localPosition().y, -0.3f);
  for (Object* bar : bars) EXPECT_FALSE(bar->activeSelf());
}

TEST_F(HyperSpeedUITest, ShowSlidesInAndHideSlidesBackOut) {
  engine.RunFrame(test::kFrame);
  ui->ShowButton();
  EXPECT_EQ(ui->buttonState, ButtonState::MovingInview);
  EXPECT_EQ(ui->moveSpeed, 4);
  engine.RunFrame(test::kFrame);
  const float x1 = ui->transform().localPosition().x;
  EXPECT_LT(x1, ui->positionOutview.x);
  EXPECT_GT(x1, ui->positionInview.x);
  // One frame of the slide has already run for x1, so a count of 15 means the button comes to rest
  // on the sixteenth.
  const int in = SlideToRest();
  EXPECT_EQ(in, 15);  // 0.25 s at 4 per second, the last frame passing 1
  EXPECT_EQ(ui->buttonState, ButtonState::Visable);
  // The last frame passes 1, so the value must be cut back to exactly 1 or the button would stop
  // beyond positionInview.
  EXPECT_EQ(ui->moveTime, 1);
  EXPECT_EQ(ui->transform().localPosition(), ui->positionInview);

  ui->ShowButton();  // already shown: nothing, the sign stays
  EXPECT_EQ(ui->moveSpeed, 4);
  ui->HideButton();
  EXPECT_EQ(ui->buttonState, ButtonState::MovingOutview);
  EXPECT_EQ(ui->moveSpeed, -4);
  EXPECT_GT(SlideToRest(), 0);
  EXPECT_EQ(ui->buttonState, ButtonState::Hidden);
  EXPECT_EQ(ui->moveTime, 0);
  EXPECT_EQ(ui->transform().localPosition(), ui->positionOutview);
  ui->HideButton();  // already hidden: nothing
  EXPECT_EQ(ui->moveSpeed, -4);
}

TEST_F(HyperSpeedUITest, ShowDuringSlideOutReversesFromWhereItIs) {
  engine.RunFrame(test::kFrame);
  ui->ShowButton();
  // Six frames bring moveTime to about 0.4, so both turns happen well inside the slide.
  test::RunFrames(engine, 6);
  ui->HideButton();
  const float before = ui->moveTime;
  engine.RunFrame(test::kFrame);
  EXPECT_LT(ui->moveTime, before);
  ui->ShowButton();
  EXPECT_EQ(ui->buttonState, ButtonState::MovingInview);
  const float turned = ui->moveTime;
  engine.RunFrame(test::kFrame);
  EXPECT_GT(ui->moveTime, turned);
  EXPECT_GT(turned, 0);  // it did not start over from out of view
}

TEST_F(HyperSpeedUITest, LabelPulsesOnlyWhileShown) {
  engine.RunFrame(test::kFrame);
  ui->ShowButton();
  SlideToRest();
  // Seeded at the opposite ends so that the first sample sets both.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 40; ++i) {
    engine.RunFrame(test::kFrame);
    lowest = std::min(lowest, labelRenderer->color().a);
    highest = std::max(highest, labelRenderer->color().a);
  }
  EXPECT_LT(lowest, 0.52f);
  EXPECT_GT(highest, 0.98f);
  EXPECT_EQ(buttonRenderer->color(), Color::White());
}

TEST_F(HyperSpeedUITest, PressDimsHidesAndStartsHyperSpeedEvenWhileSlidingOut) {
  GameManager* game = nullptr;
  LevelManager* level = nullptr;
  game = &test::MakeGame(engine, GameState::Running);
  game->hyperspeedValue = 6;
  level = &engine.CreateObject("LevelManager").AddComponent<LevelManager>();
  engine.RunFrame(test::kFrame);
  ui->ShowButton();
  SlideToRest();
  ui->OnButtonPress();
  EXPECT_EQ(ui->buttonState, ButtonState::MovingOutview);
  EXPECT_EQ(buttonRenderer->color(), Color(1, 1, 1, 0.25f));
  EXPECT_EQ(labelRenderer->color(), Color(1, 1, 1, 0.25f));
  EXPECT_EQ(level->CurLevelSpeed(), 6);

  // Without this reset the 6 left by the first press would satisfy the last check even if the
  // second press did nothing.
  level->SetDefaultLevelSpeed();
  const float speed = ui->moveSpeed;
  ui->OnButtonPress();  // sliding out: hides nothing more, but still starts it
  EXPECT_EQ(ui->moveSpeed, speed);
  EXPECT_EQ(level->CurLevelSpeed(), 6);
}

TEST_F(HyperSpeedUITest, TimeBarsScaleWithTheShareLeft) {
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(timeBar->defaultSize, Vec3(2, 64, 1));
  timeBar->ShowBar();
  for (Object* bar : bars) EXPECT_TRUE(bar->activeSelf());
  struct Case {
    float share;
    float scaleY;
  };
  // The 0.25 follows two cases that leave the scale at 0, so 16 is reached only if the length is
  // taken from defaultSize (64 x 0.25) and not from the current scale. A share of -0.1 would give
  // -6.4 if it were not held at 0.
  for (const Case c : {Case{1, 64}, Case{0.5f, 32}, Case{0, 0}, Case{-0.1f, 0}, Case{0.25f, 16}}) {
    timeBar->SetBarLength(c.share);
    for (Object* bar : bars) {
      EXPECT_EQ(bar->transform().localScale(), Vec3(2, c.scaleY, 1)) << c.share;
    }
  }
  timeBar->HideBar();
  for (Object* bar : bars) EXPECT_FALSE(bar->activeSelf());
}

}  // namespace
}  // namespace qm
