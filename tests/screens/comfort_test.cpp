// The comfort settings in the real "Game" scene: "ReduceFlashing" turns the colour flash into a
// gentle tint, "ReduceShake" keeps the view still. Pictures: tests/golden/comfort_*.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "screens/camera_shake.h"
#include "screens/post_process_control.h"
#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "tests/platform/render/render_test_util.h"
#include "tests/player/game_run.h"

namespace qm {
namespace {

using test::GameRun;

struct ComfortRun : GameRun {
  ComfortRun(bool reduceFlashing, bool reduceShake) : GameRun(640, 360) {
    SettingsStore& store = *engine.GetService<SettingsStore>();
    SettingsStoreExtra::SetBool(store, keys::kReduceFlashing, reduceFlashing);
    SettingsStoreExtra::SetBool(store, keys::kReduceShake, reduceShake);
    engine.GetService<Renderer>()->SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    engine.LoadSceneNow("Game");  // built again with the settings
    player = engine.FindObjectOfType<Player>();
    StartRunning();
  }
  const Frame& frame() const { return engine.GetService<Renderer>()->frame(); }
  PostProcessControl& flash() const { return *engine.FindObjectOfType<PostProcessControl>(); }
  CameraShake& shake() const { return *engine.FindObjectOfType<CameraShake>(); }
};

long Changed(const Frame& a, const Frame& b) {
  Image x, y;
  a.CopyTo(x);
  b.CopyTo(y);
  if (x.pixels.size() != y.pixels.size()) return -1;
  long n = 0;
  for (size_t i = 0; i < x.pixels.size(); ++i) n += x.pixels[i] != y.pixels[i];
  return n;
}

TEST(Comfort, ReducedFlashingIsAGentleTintThatChangesSlowly) {
  ComfortRun plain(false, false), gentle(true, false);
  plain.flash().ActivateColorAdjust();
  gentle.flash().ActivateColorAdjust();
  plain.Frames(1);
  gentle.Frames(1);
  const float plainShift = plain.flash().colorAdjustments->hueShift;
  const float gentleShift = gentle.flash().colorAdjustments->hueShift;
  EXPECT_LT(plainShift, -70);
  EXPECT_LE(std::fabs(gentleShift), 16);
  EXPECT_TRUE(test::MatchesGolden(plain.frame(), "comfort_flash"));
  EXPECT_TRUE(test::MatchesGolden(gentle.frame(), "comfort_flash_reduced"));
  // Back to no shift takes at least a third of a second: no change faster than 3 a second.
  int frames = 1;
  while (gentle.flash().active && frames < 500) {
    gentle.Frames(1);
    ++frames;
  }
  EXPECT_GE(frames * test::kStep, 1.0f / 3.0f);
}

TEST(Comfort, ReducedShakeKeepsTheViewStill) {
  ComfortRun shaken(false, false), still(false, false), reduced(false, true);
  shaken.shake().StartShake();
  reduced.shake().StartShake();
  for (ComfortRun* r : {&shaken, &still, &reduced}) r->Frames(6);
  EXPECT_EQ(Changed(reduced.frame(), still.frame()), 0) << "the same picture as without a shake";
  EXPECT_GT(Changed(shaken.frame(), still.frame()), 0);
  EXPECT_TRUE(test::MatchesGolden(shaken.frame(), "comfort_shake"));
  EXPECT_TRUE(test::MatchesGolden(reduced.frame(), "comfort_shake_reduced"));
}

}  // namespace
}  // namespace qm
