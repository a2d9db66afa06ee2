// Keyboard and gamepad play in the Game scene, fed as the --input format's key, button and
// stick entries: jumps, teleports steered by the arrows or the stick, hyper speed.
#include "player/key_control.h"

#include <gtest/gtest.h>

#include <string>

#include "player/hyper_speed_ui.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

using test::GameRun;

// Plays a script whose frames count from the next frame of the run.
void Play(GameRun& run, const std::string& json, int frames) {
  std::string error;
  auto script = InputScript::Parse(json, "keys", &error);
  ASSERT_TRUE(script.has_value()) << error;
  for (int f = 0; f < frames; ++f) {
    script->Feed(run.input(), static_cast<uint64_t>(f));
    run.Frames(1);
  }
}

TEST(KeyControl, JumpKeysAndThePadsAJump) {
  const char* presses[] = {
      R"([{"frame":0,"key":"Space","down":true},{"frame":3,"key":"Space","down":false}])",
      R"([{"frame":0,"key":"W","down":true},{"frame":0,"key":"W","down":false}])",
      R"([{"frame":0,"key":"Up","down":true},{"frame":3,"key":"Up","down":false}])",
      R"([{"frame":0,"button":"A","down":true},{"frame":3,"button":"A","down":false}])",
  };
  for (const char* press : presses) {
    SCOPED_TRACE(press);
    GameRun run(test::StepRun());
    run.StartRunning();
    Play(run, press, 4);
    EXPECT_TRUE(run.player()->jumping);
    EXPECT_EQ(run.input().lastInputSource(), InputSource::KeyboardOrGamepad);
  }
}

TEST(KeyControl, AHeldTeleportKeyStartsAtTheGlimmetAndFollowsTheSteering) {
  struct Case {
    const char* name;
    const char* hold;     // entries at frame 0
    const char* release;  // entries at frame 0 of the release
    bool upwards;         // the target went up, not only forward
  };
  const Case cases[] = {
      {"X, forward by itself", R"({"frame":0,"key":"X","down":true})",
       R"({"frame":0,"key":"X","down":false})", false},
      {"Ctrl with Up", R"({"frame":0,"key":"Ctrl","down":true},{"frame":0,"key":"Up","down":true})",
       R"({"frame":0,"key":"Ctrl","down":false},{"frame":0,"key":"Up","down":false})", true},
      {"pad X with the stick",
       R"({"frame":0,"button":"X","down":true},{"frame":0,"axis":"LeftY","value":0.9})",
       R"({"frame":0,"button":"X","down":false},{"frame":0,"axis":"LeftY","value":0})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(test::StepRun());
    run.StartRunning();
    run.player()->m_PowerLevel = run.player()->maxPowerLevel;
    const float startY = run.player()->transform().position().y;
    const float startX =
        run.player()->transform().position().x - Camera::main(run.engine)->transform().position().x;
    Play(run, std::string("[") + c.hold + "]", 12);
    ASSERT_TRUE(run.player()->m_TeleportActive);
    EXPECT_EQ(run.player()->teleports(), 1);
    const Vec3 target = run.player()->transform().position();
    // The beam starts at the glimmet and moves on from there, where the steering points.
    if (c.upwards) {
      EXPECT_GT(target.y, startY + 0.1f);
    } else {
      EXPECT_GT(target.x - Camera::main(run.engine)->transform().position().x, startX + 0.1f);
      EXPECT_NEAR(target.y, startY, 0.05f);
    }
    Play(run, std::string("[") + c.release + "]", 3);
    EXPECT_FALSE(run.player()->m_TeleportActive);
  }
}

TEST(KeyControl, HyperSpeedKeysPressTheButtonOnlyWhileItShows) {
  for (const char* key : {R"("key":"H")", R"("key":"Shift")", R"("button":"Y")"}) {
    SCOPED_TRACE(key);
    GameRun run(test::StepRun());
    run.StartRunning();
    const std::string press = std::string("[{\"frame\":0,") + key +
                              ",\"down\":true},{\"frame\":1," + key + ",\"down\":false}]";
    Play(run, press, 3);
    EXPECT_FALSE(run.player()->hyperspeedActive) << "hidden button: nothing";
    run.player()->m_PowerLevel = run.player()->maxPowerLevel;
    GameManager::instance->ShowHyperspeedButton();
    run.Frames(30);
    Play(run, press, 3);
    EXPECT_TRUE(run.player()->hyperspeedActive);
    EXPECT_EQ(run.player()->hyperSpeeds(), 1);
  }
}

}  // namespace
}  // namespace qm
