// The quick retry: from the key press on the game-over screen to a running glimmet.
#include <gtest/gtest.h>

#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "run/level_manager.h"
#include "screens/game_over_mobile.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

// Seconds from Space on the touch game-over screen to the next run's control.
float PressToControl(bool quick) {
  GameRun run(test::StepRun());
  SettingsStoreExtra::SetBool(*run.engine.GetService<SettingsStore>(), keys::kQuickRestart, quick);
  run.StartRunning();
  LevelManager::instance->TriggerGameOver();
  run.Frames(30);  // past the restart button's dead time
  run.input().FeedKey(Key::Space, true);
  const float pressed = run.engine.time();
  run.Frames(1);
  run.input().FeedKey(Key::Space, false);
  for (int i = 0; i < 1000; ++i) {
    run.Frames(1);
    if (run.engine.sceneLoadsByName().at("Game") == 2 && run.state() == GameState::Running) {
      return run.engine.time() - pressed;
    }
  }
  ADD_FAILURE() << "the run never restarted";
  return 0;
}

TEST(QuickRestart, TakesAtMostOneAndAHalfSecondsAndTheDesignedTimeWhenOff) {
  const float quick = PressToControl(true);
  EXPECT_GT(quick, 0.5f);
  EXPECT_LE(quick, 1.5f);
  const float designed = PressToControl(false);
  EXPECT_GT(designed, 3.0f) << "hide time, closing panels, loading, opening and 3 s of countdown";
}

}  // namespace
}  // namespace qm
