// The comfort settings in the real "Game" scene: "ReduceFlashing" turns the colour flash into a
// gentle tint, "ReduceShake" keeps the view still. Pictures: tests/golden/comfort_*.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "screens/camera_shake.h"
#include "screens/post_process_control.h"
#include "tests/platform/render/render_test_util.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

enum class Effect { None, Flash, Shake };

// What one run leaves behind; the values outlive the engine they were taken from.
struct Shot {
  Image picture;
  float hueShift = 0;
  float flashSeconds = 0;  // from the flash's height back to no shift
};

// One run at a time: the scene's managers are single instances.
Shot Take(bool reduceFlashing, bool reduceShake, Effect effect) {
  GameRun run(test::StepRun(640, 360));
  SettingsStore& store = *run.engine.GetService<SettingsStore>();
  // Both settings are written before the scene is loaded, because the scene's objects are built
  // with them.
  SettingsStoreExtra::SetBool(store, keys::kReduceFlashing, reduceFlashing);
  SettingsStoreExtra::SetBool(store, keys::kReduceShake, reduceShake);
  run.engine.GetService<Renderer>()->SetSortingLayers(
      {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
  run.engine.LoadSceneNow("Game");  // built again with the settings
  // The wait is bounded; if the game never gets to Running, the expectation below reports it.
  for (int i = 0; i < 600 && run.state() != GameState::Running; ++i) run.Frames(1);
  run.Frames(30);
  EXPECT_EQ(run.state(), GameState::Running);
  auto& flash = *run.engine.FindObjectOfType<PostProcessControl>();
  if (effect == Effect::Flash) flash.ActivateColorAdjust();
  if (effect == Effect::Shake) run.engine.FindObjectOfType<CameraShake>()->StartShake();
  // A flash has its full shift after one frame. The runs with and without a shake both take six,
  // so that their pictures show the same moment of the level and differ by the shake alone.
  run.Frames(effect == Effect::Flash ? 1 : 6);
  Shot shot;
  run.engine.GetService<Renderer>()->frame().CopyTo(shot.picture);
  shot.hueShift = flash.colorAdjustments ? flash.colorAdjustments->hueShift : 0;
  // Counting starts after the picture, at the height of the flash; without an active flash the
  // time stays 0.
  for (int i = 0; flash.active && i < 500; ++i) {
    run.Frames(1);
    shot.flashSeconds += test::kStep;
  }
  return shot;
}

// Counts differing pixels. Pictures of different sizes give -1, which fails a check for 0 as well
// as one for more than 0.
long Changed(const Image& a, const Image& b) {
  if (a.pixels.size() != b.pixels.size()) return -1;
  long n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

// The sign of the gentle shift is left open, only its size is bounded. The two times lie on either
// side of a third of a second, so the setting must slow the flash and not just weaken it.
TEST(Comfort, ReducedFlashingIsAGentleTintThatChangesSlowly) {
  const Shot plain = Take(false, false, Effect::Flash);
  const Shot gentle = Take(true, false, Effect::Flash);
  EXPECT_LT(plain.hueShift, -70);
  EXPECT_LE(std::fabs(gentle.hueShift), 16);
  EXPECT_TRUE(test::MatchesGoldenImage(plain.picture, "comfort_flash"));
  EXPECT_TRUE(test::MatchesGoldenImage(gentle.picture, "comfort_flash_reduced"));
  // No full-screen colour change faster than 3 a second.
  EXPECT_LT(plain.flashSeconds, 1.0f / 3.0f);
  EXPECT_GE(gentle.flashSeconds, 1.0f / 3.0f);
}

TEST(Comfort, ReducedShakeKeepsTheViewStill) {
  const Shot still = Take(false, false, Effect::None);
  const Shot shaken = Take(false, false, Effect::Shake);
  const Shot reduced = Take(false, true, Effect::Shake);
  EXPECT_EQ(Changed(reduced.picture, still.picture), 0) << "the same picture as without a shake";
  // Shows that six frames of an unreduced shake do move the view; otherwise the equality above
  // would prove nothing.
  EXPECT_GT(Changed(shaken.picture, still.picture), 0);
  EXPECT_TRUE(test::MatchesGoldenImage(shaken.picture, "comfort_shake"));
  EXPECT_TRUE(test::MatchesGoldenImage(reduced.picture, "comfort_shake_reduced"));
}

}  // namespace
}  // namespace qm
