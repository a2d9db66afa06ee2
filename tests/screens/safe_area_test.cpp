// A phone's notch and rounded corners (--safe-area 132,0,132,63 on a 2400 x 1080 screen): the
// HUD and the game-over screen draw nothing outside the safe area. The check draws the frame
// with only the interface's layers, on black, and looks at every pixel outside; the pictures
// are tests/golden/safe_area_{hud,game_over}.png (the frame: the screen is it, six times).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "player/hyper_speed_ui.h"
#include "run/level_manager.h"
#include "tests/platform/render/render_test_util.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

constexpr int kLeft = 132, kTop = 0, kRight = 132, kBottom = 63;  // screen pixels
constexpr int kRatio = 6;                                         // 1080 / 180

// Draws the interface alone (the "UI" and "Popup" layers) on black: what is left of the frame
// was drawn by the HUD and the screens.
const Frame& InterfaceAlone(test::GameRun& run) {
  std::vector<Drawable*> drawables;
  run.engine.FindObjectsOfType(drawables);
  for (Drawable* d : drawables) {
    const std::string layer = d->sortingLayerName();
    if (layer != "UI" && layer != "Popup") d->SetEnabled(false);
  }
  Camera::main(run.engine)->SetBackgroundColor(Color::Black());
  run.renderer().Render();
  return run.renderer().frame();
}

// Pixels drawn outside the safe area and inside it, in game pixels of the frame.
struct Count {
  int outside = 0;
  int inside = 0;
  std::string firstOutside;
};
Count CountDrawn(const Frame& frame) {
  const Pixel black = PackPixel(0, 0, 0);
  // The cut edges in whole game pixels (a notch's last part pixel counts as cut).
  const int left = (kLeft + kRatio - 1) / kRatio;
  const int right = frame.width - (kRight + kRatio - 1) / kRatio;
  const int top = (kTop + kRatio - 1) / kRatio;  // rows from the top
  const int bottom = frame.height - (kBottom + kRatio - 1) / kRatio;
  Count c;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (frame.At(x, y) == black) continue;
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      if (inside) {
        ++c.inside;
      } else if (c.outside++ == 0) {
        c.firstOutside = std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return c;
}

TEST(SafeArea, TheHudAndTheGameOverScreenDrawNothingOutsideThePhonesSafeArea) {
  test::GameRun run(test::GameRunDef{.screenWidth = 2400, .screenHeight = 1080});
  run.input().SetSafeAreaInsets(kLeft, kTop, kRight, kBottom);
  run.StartRunning();
  // The piece at the right edge: the hyper speed button, shown.
  HyperSpeedUI& hyper = *run.engine.FindObjectOfType<HyperSpeedUI>();
  hyper.ShowButton();
  for (int i = 0; i < 120 && hyper.buttonState != HyperSpeedUI::ButtonState::Visable; ++i) {
    run.Frames(1);
  }
  ASSERT_EQ(hyper.buttonState, HyperSpeedUI::ButtonState::Visable);
  {
    const Frame& hud = InterfaceAlone(run);
    ASSERT_EQ(hud.width, 400);
    ASSERT_EQ(hud.height, 180);
    const Count c = CountDrawn(hud);
    EXPECT_EQ(c.outside, 0) << "first at " << c.firstOutside;
    EXPECT_GT(c.inside, 100) << "the HUD is drawn";
    EXPECT_TRUE(test::MatchesGolden(hud, "safe_area_hud"));
  }
  LevelManager::instance->TriggerGameOver();
  run.Frames(90);  // faded in, every button shown
  {
    const Frame& over = InterfaceAlone(run);
    const Count c = CountDrawn(over);
    EXPECT_EQ(c.outside, 0) << "first at " << c.firstOutside;
    EXPECT_GT(c.inside, 5000) << "the game-over screen is drawn";
    EXPECT_TRUE(test::MatchesGolden(over, "safe_area_game_over"));
  }
}

// The same check fails where the safe area is not kept: the HUD at the screen's own corners
// reaches into the notch.
TEST(SafeArea, TheCheckSeesAPieceInTheNotch) {
  test::GameRun run(test::GameRunDef{.screenWidth = 2400, .screenHeight = 1080});
  run.StartRunning();  // no safe area given: the whole screen
  run.Frames(30);
  const Count c = CountDrawn(InterfaceAlone(run));
  EXPECT_GT(c.outside, 0);
}

}  // namespace
}  // namespace qm
