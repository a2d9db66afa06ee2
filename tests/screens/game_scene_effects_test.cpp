// The run's effects in the real "Game" scene, played by the autoplay controller through touches.
// QM_EFFECTS_SHOTS=<folder> also saves pictures of a teleport beam, hyper speed and the colour
// flash there (the ones in docs/effects/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/autoplay.h"
#include "app/run_summary.h"
#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "screens/post_process_control.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

// Pictures for the docs, each taken once.
struct Pictures {
  // Null when the variable is not set. Look then returns before it counts or saves, so a normal
  // test run writes no pictures.
  const char* folder = std::getenv("QM_EFFECTS_SHOTS");
  bool beam = false, hyper = false, flash = false;
  int hyperFrames = 0, beamFrames = 0;

  void Look(GameRun& run) {
    if (!folder) return;
    const Player& p = *run.player();
    // Both counters hold frames in a row and fall back to 0 in the first frame without the effect.
    // A count of 40 therefore means 40 unbroken frames of hyper speed.
    hyperFrames = p.hyperspeedActive ? hyperFrames + 1 : 0;
    beamFrames = p.m_TeleportActive ? beamFrames + 1 : 0;
    const auto* control = run.engine.FindObjectOfType<PostProcessControl>();
    // The scene may have no control or no colour adjustments yet, so both are checked before the
    // hue is read.
    const bool flashing =
        control && control->colorAdjustments && control->colorAdjustments->hueShift < -70;
    // The flag is set by the first save, so a later ride that also reaches frame 40 does not
    // overwrite the picture.
    if (!hyper && hyperFrames == 40) hyper = Save(run, "hyper_speed.png");
    if (!beam && beamFrames == 2) beam = Save(run, "teleport_beam.png");
    if (!flash && flashing) flash = Save(run, "colour_flash.png");
  }
  bool Save(GameRun& run, const char* name) const {
    std::string error;
    EXPECT_TRUE(
        SaveScreenshot(run.renderer().frame(), std::string(folder) + "/" + name, 960, 540, &error))
        << error;
    // A failed save is reported by the check above and still counts as taken, so it is not tried
    // again.
    return true;
  }
};

TEST(GameSceneEffects, AutoplayTeleportsAndRidesHyperSpeed) {
  GameRun run({.autoplay = test::Autoplay::Program});
  Pictures pictures;
  // The cap of 36000 frames keeps a run that never finishes from hanging the test. Look has to see
  // each frame, since its counters count single frames.
  for (int frame = 0; frame < 36000 && run.state() != GameState::Finished; ++frame) {
    run.Frames(1);
    pictures.Look(run);
  }
  const auto summary = app::ReadGameSummary(run.engine);
  ASSERT_TRUE(summary);
  EXPECT_GT(summary->teleports, 0);
  EXPECT_GT(summary->hyperSpeeds, 0);
  EXPECT_EQ(summary->powerLevel, run.player()->m_PowerLevel);
  // Each hyper speed accounts for at least 1000 points: with two of them the score cannot be below
  // 2000.
  EXPECT_GE(summary->score, 1000 * summary->hyperSpeeds);
  EXPECT_GT(run.autoplay->swipes(), 0u);
  EXPECT_GT(run.autoplay->buttonPresses(), 0u);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace qm
