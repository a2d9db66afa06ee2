// Pausing a run: what pauses it, what stands still, the countdown back, and what never pauses.
#include "screens/pause_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/device/device.h"
#include "platform/render/render.h"
#include "tests/support/game_run.h"
#include "ui/button.h"
#include "ui/menu_ui.h"

namespace qm {
namespace {

using test::GameRun;

// Takes the feeding as a function so that keys and pad buttons share the same steps. Two frames
// pass in a tap, which the countdown check below has to include in its count.
void Tap(GameRun& run, const std::function<void(bool)>& feed) {
  feed(true);
  run.Frames(1);
  feed(false);
  run.Frames(1);
}

// A real (SDL) window on SDL's dummy video driver: focus and minimising as a desktop has them.
std::unique_ptr<Window> DummyWindow(Engine& engine) {
  // SDL reads the variable when its video part starts, so it must be set before the window is
  // opened. The 1 replaces a value that is already there.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = Window::Open({.width = 1280, .height = 720, .vsync = false}, &error);
  // A window that could not be opened is returned as null, and the caller has to check for it.
  if (window) window->Connect(engine);
  return window;
}

TEST(PauseScreen, KeysPadAndFocusLossPauseAndContinueCountsDownBackIntoTheRun) {
  struct Case {
    const char* name;
    // Gets the window as well, since losing focus is an event of the window, while the other cases
    // feed the input directly.
    std::function<void(GameRun&, Window*)> pause;
  };
  const Case cases[] = {
      {"Escape",
       [](GameRun& r, Window*) { Tap(r, [&](bool d) { r.input().FeedKey(Key::Escape, d); }); }},
      {"P", [](GameRun& r, Window*) { Tap(r, [&](bool d) { r.input().FeedKey(Key::P, d); }); }},
      {"pad Start",
       [](GameRun& r, Window*) {
         Tap(r, [&](bool d) { r.input().FeedGamepadButton(GamepadButton::Start, d); });
       }},
      {"focus lost or minimised",
       [](GameRun& r, Window* w) {
         w->OnFocusChanged(false);
         r.Frames(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run(test::StepRun());
    // Declared after the run, so it is destroyed first, while the engine it is connected to still
    // exists.
    std::unique_ptr<Window> window = DummyWindow(run.engine);
    // The skip returns from the whole test, so the remaining cases are left out too.
    if (!window) GTEST_SKIP() << "no SDL dummy video driver";
    run.StartRunning();
    PauseScreen* pause = PauseScreen::instance.get();
    ASSERT_NE(pause, nullptr);
    c.pause(run, window.get());
    EXPECT_EQ(pause->state(), PauseScreen::State::Paused);
    EXPECT_TRUE(pause->panel->activeSelf());
    // Taken after the pause has begun. Frames go on running during the pause, so 50 of them with
    // the same time and position show that the game itself is held.
    const float time = run.engine.time();
    const Vec3 glimmet = run.player()->transform().position();
    run.Frames(50);
    EXPECT_FLOAT_EQ(run.engine.time(), time) << "game time stands still";
    EXPECT_EQ(run.player()->transform().position(), glimmet);
    // The pause is kept apart from the run's own state, which stays Running throughout.
    EXPECT_EQ(run.state(), GameState::Running);

    // The focus case left the window without focus, so it gets it back before the run is
    // continued.
    window->OnFocusChanged(true);
    Tap(run, [&](bool d) { run.input().FeedKey(Key::Escape, d); });  // Escape goes back: continue
    EXPECT_EQ(pause->state(), PauseScreen::State::Resuming);
    EXPECT_FALSE(pause->panel->activeSelf());
    // Starts at 2 for the two frames that the tap has already run. The total must match
    // resumeCountdown to within two steps, and the limit of 200 ends the loop if the countdown
    // never does.
    int frames = 2;
    while (pause->state() == PauseScreen::State::Resuming && frames < 200) {
      // Game time must not move during the countdown either, so the countdown cannot be measured
      // with it and the frames are counted instead.
      EXPECT_FLOAT_EQ(run.engine.time(), time);
      run.Frames(1);
      ++frames;
    }
    EXPECT_EQ(pause->state(), PauseScreen::State::Running);
    EXPECT_NEAR(frames * test::kStep, pause->resumeCountdown, 2 * test::kStep);
    run.Frames(5);
    EXPECT_GT(run.engine.time(), time);
    EXPECT_GT(run.player()->transform().position().x, glimmet.x);
  }
}

TEST(PauseScreen, NeverPausesHeadlessOnFocusNorInTheStartCountdown) {
  {
    // The block ends this run before the second one is built, because both are looked at through
    // the same PauseScreen::instance.
    GameRun run(test::StepRun());
    std::unique_ptr<Window> headless = Window::Open({.headless = true});
    headless->Connect(run.engine);
    // The focus is lost before the run starts and never comes back, yet a headless window must not
    // let that pause the run.
    headless->OnFocusChanged(false);
    run.StartRunning();
    EXPECT_EQ(PauseScreen::instance->state(), PauseScreen::State::Running);
  }
  GameRun second(test::StepRun());
  for (int i = 0; i < 600 && second.state() != GameState::Countdown; ++i) second.Frames(1);
  // Fed straight into the input, with no window involved. The loss is not acted on during the
  // countdown but is still known later, when the run starts.
  second.input().FeedFocus(false);  // a desktop window going away during the countdown
  second.Frames(5);
  EXPECT_EQ(PauseScreen::instance->state(), PauseScreen::State::Running);
  EXPECT_FALSE(second.engine.paused());
  for (int i = 0; i < 600 && second.state() != GameState::Running; ++i) second.Frames(1);
  // The loop stops as soon as the state is Running. One more frame gives the pause screen the
  // chance to see that state and pause.
  second.Frames(1);
  EXPECT_EQ(PauseScreen::instance->state(), PauseScreen::State::Paused)
      << "still away once the run starts: it pauses then";
}

TEST(PauseScreen, RestartAndMainMenuLeaveThePause) {
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "restart" : "main menu");
    GameRun run(test::StepRun());
    // An empty scene is enough here, since the test looks at no more than the name of the scene
    // that was loaded.
    run.engine.RegisterScene("MainMenu", [](Engine&) {});
    run.StartRunning();
    PauseScreen::instance->Pause();
    run.Frames(1);
    if (restart) {
      PauseScreen::instance->OnRestartButton();
    } else {
      PauseScreen::instance->OnMainMenuButton();
    }
    // Checked before another frame runs: the button itself must end the pause, so that it is not
    // carried into the next scene.
    EXPECT_FALSE(run.engine.paused());
    // Waits for the second scene load, the one that the button asked for, and gives up after 600
    // frames.
    for (int i = 0; i < 600 && run.engine.sceneLoads() < 2; ++i) run.Frames(1);
    EXPECT_EQ(run.engine.sceneName(), restart ? "Game" : "MainMenu");
  }
}

// The settings pages over a paused run: their buttons take presses though game time stands
// still, Escape goes back page by page to the panel, and only then does it continue.
TEST(PauseScreen, SettingsOpenOverThePanelAndEscapeGoesBackToIt) {
  GameRun run;
  // The clicks below go through real hit testing, which needs to know which object is drawn on top
  // and where a screen pixel lies in the world. The camera is looked up anew for each conversion.
  run.input().SetDrawOrder(DrawOrderKey);
  run.input().SetScreenToWorld(
      [&run](Vec2 px) { return Camera::main(run.engine)->ScreenToWorldPoint(Vec3(px)).xy(); });
  run.StartRunning();
  PauseScreen& pause = *PauseScreen::instance;
  pause.Pause();
  run.Frames(1);
  ASSERT_NE(pause.settingsMenu.get(), nullptr);
  Object* settingsButton = pause.panel->FindChild("SettingsButton/Button");
  ASSERT_NE(settingsButton, nullptr);
  const Camera& camera = *Camera::main(run.engine);
  // Turns the object's position into screen pixels, the reverse of the mapping above, and presses
  // there. A button that is covered or takes no input would therefore fail the test.
  auto click = [&](const Object& o) {
    const Vec2 at = camera.WorldToScreenPoint(o.transform().position()).xy();
    run.input().FeedMouseButton(true, at);
    run.Frames(1);
    run.input().FeedMouseButton(false, at);
    run.Frames(1);
  };
  auto escape = [&] { Tap(run, [&](bool down) { run.input().FeedKey(Key::Escape, down); }); };
  click(*settingsButton);
  Object& settings = pause.settingsMenu->object();
  EXPECT_TRUE(settings.activeSelf());
  // The panel gives way to the settings while they are open, but the engine stays paused.
  EXPECT_FALSE(pause.panel->activeSelf());
  EXPECT_TRUE(run.engine.paused());
  Object* audioButton = settings.FindChild("AudioButton/Button");
  ASSERT_NE(audioButton, nullptr);
  EXPECT_TRUE(audioButton->GetComponent<Button>()->interactable);
  click(*audioButton);
  // The settings object is the main page alone, so it is switched off while the audio page is
  // shown and comes back with the first Escape.
  EXPECT_FALSE(settings.activeSelf());
  escape();  // the audio page back to the main page
  EXPECT_TRUE(settings.activeSelf());
  escape();  // the main page back to the panel
  EXPECT_FALSE(settings.activeSelf());
  EXPECT_TRUE(pause.panel->activeSelf());
  EXPECT_EQ(pause.state(), PauseScreen::State::Paused);
  // Escape continues the run now that the panel is back. The two before it were each used up by a
  // settings page.
  escape();
  EXPECT_EQ(pause.state(), PauseScreen::State::Resuming);
}

}  // namespace
}  // namespace qm
