// After the run: the view drifts on behind the game-over screen, each drawn button answers a
// tap at its centre, and nothing grows while the screen waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/game_over_mobile.h"
#include "tests/support/game_run.h"
#include "ui/button.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;  // the frames of test::GameRun
constexpr float kMenuSpeed = 0.3f;      // the Game scene's menuSpeed, world units per second

// The program's run on a 1280 x 720 screen, with taps reaching the topmost drawn collider.
struct RunEnd : test::GameRun {
  RunEnd() : GameRun({.screenWidth = 1280, .screenHeight = 720}) {}
  // Runs `seconds` into the run, then loses the glimmet as the zone would.
  void LoseAfter(float seconds) {
    for (int i = 0; i < 600 && state() != GameState::Running; ++i) Frames(1);
    ASSERT_EQ(state(), GameState::Running);
    for (int i = 0; i < int(seconds / kFrame) && state() == GameState::Running; ++i) Frames(1);
    if (state() == GameState::Running) LevelManager::instance->TriggerGameOver();
    ASSERT_EQ(state(), GameState::Finished);
  }
  Vec3 viewPosition() const { return LevelManager::instance->transform().parent()->position(); }
};

// The screen point at the centre of a button's drawn background.
Vec2 DrawnCentre(const Camera& camera, const Button& button) {
  const Bounds b = button.sr->bounds();
  return camera.WorldToScreenPoint(b.center).xy();
}

TEST(RunEnd, BehindTheScreenTheViewDriftsAndEveryDrawnButtonAnswersATapAtItsCentre) {
  for (const float runSeconds : {0.5f, 3.0f, 7.5f, 12.0f}) {
    SCOPED_TRACE("run of " + std::to_string(runSeconds) + " s");
    RunEnd run;
    run.LoseAfter(runSeconds);
    const GameOverMobile* screen = run.engine.FindObjectOfType<GameOverMobile>(true);
    ASSERT_NE(screen, nullptr);
    run.Frames(60);  // every button shown and past its dead time

    // The view keeps its height and drifts at menuSpeed.
    const Vec3 before = run.viewPosition();
    run.Frames(120);
    const Vec3 after = run.viewPosition();
    EXPECT_NEAR(after.y, 0, 1e-4f);
    EXPECT_NEAR(after.x - before.x, kMenuSpeed * 120 * kFrame, 0.02f);

    const Camera* camera = Camera::main(run.engine);
    ASSERT_NE(camera, nullptr);
    for (Object* o : screen->buttons) {
      const Button* button = o->GetComponentInChildren<Button>();
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(button->isActiveAndEnabled()) << o->name();
      const Vec2 centre = DrawnCentre(*camera, *button);
      run.input().FeedMouseButton(true, centre);
      run.Frames(1);
      EXPECT_EQ(button->sr->sprite(), button->pressedSprite) << o->name() << " not pressed";
      run.input().FeedMouseButton(false, {1, 1});  // let go away from every button
      run.Frames(1);
    }
  }
}

// Where the view stands while a frame is drawn.
class DrawnView : public Service {
 public:
  void OnRender() override {
    if (const LevelManager* level = LevelManager::instance.get()) {
      seen.push_back(level->transform().parent()->position().x);
    }
  }
  std::vector<float> seen;
};

// Steps at 50 Hz under frames at 60 Hz: the view is drawn advancing by the same amount every
// frame, as is the glimmet running beside it.
TEST(RunView, AtConstantLevelSpeedTheDrawnViewAdvancesEvenly) {
  RunEnd run;
  auto& drawn = run.engine.AddService<DrawnView>();
  for (int i = 0; i < 600 && run.state() != GameState::Running; ++i) run.Frames(1);
  ASSERT_EQ(run.state(), GameState::Running);
  run.Frames(10);
  drawn.seen.clear();
  run.Frames(121);
  ASSERT_EQ(run.state(), GameState::Running);
  const float perFrame = LevelManager::instance->CurLevelSpeed() * kFrame;
  for (size_t i = 1; i < drawn.seen.size(); ++i) {
    EXPECT_NEAR(drawn.seen[i] - drawn.seen[i - 1], perFrame, 0.001f) << "frame " << i;
  }
}

TEST(RunEnd, BehindTheScreenDrawablesAndAllocationsStayFlat) {
  RunEnd run;
  run.LoseAfter(60.0f);  // without input the glimmet is lost well before
  run.Frames(600);       // the screen is up and its fade is over
  const size_t drawables = run.renderer().drawableCount();
  const uint64_t allocations = AllocationCount();
  run.Frames(10000);
  EXPECT_EQ(run.renderer().drawableCount(), drawables);
  EXPECT_EQ(AllocationCount() - allocations, 0u);
  EXPECT_EQ(run.state(), GameState::Finished);
}

}  // namespace
}  // namespace qm
