/*
 * Follows the main menu's buttons as they appear and leave one at a time, and checks when the
 * action behind a press starts in relation to them. MenuWorld and the tutorial case load the real
 * scene and click on it; FourButtonWorld wires a menu by hand with a 0.1 s step, so that times can
 * be written as plain numbers. Tests that press a button first wait for the opening transition to
 * finish, since a later check for a running transition would otherwise see that one.
 */
#include "menus/main_menu_ui.h"

#include <gtest/gtest.h>

#include "content/main_menu_scene.h"
#include "content/transition.h"
#include "tests/scenes/ui_flow_world.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/ui_manager.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60;

// The game's "MainMenu" scene; the scenes it goes to are bare scenes with a transition.
struct MenuWorld : test::UiFlowWorld {
  MainMenuUI* menu = nullptr;
  MenuWorld() {
    engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    engine.RegisterScene("Game", test::BuildFlowScene);
    engine.LoadSceneNow("MainMenu");
    menu = engine.FindObjectOfType<MainMenuUI>(true);
  }
};

// A menu of four plain buttons 0.1 s apart, and a settings menu to go to.
struct FourButtonWorld : test::FlowWorld {
  MainMenuUI* menu = nullptr;
  MenuUI* settings = nullptr;
  FourButtonWorld() {
    engine.RegisterScene("Tutorial", test::BuildFlowScene);
    Engine::Batch batch(engine);
    Object& camera = test::BuildCamera(engine);
    engine.CreateObject("UIManager").AddComponent<UIManager>();
    Object& o = engine.CreateObject("MainMenu");
    MenuUI& own = o.AddComponent<MenuUI>();
    menu = &o.AddComponent<MainMenuUI>();
    menu->menuUI = &own;
    // The step between two buttons. With four of them the last one leaves 3 * 0.1 = 0.3 s after a
    // press, and the whole hide time is 4 * 0.1 = 0.4 s.
    menu->hideButtonTimer = 0.1f;
    for (int i = 0; i < 4; ++i) {
      menu->buttons.push_back(&engine.CreateObject("Button" + std::to_string(i), &o));
    }
    Object& s = engine.CreateObject("Settings");
    settings = &s.AddComponent<MenuUI>();
    // Starts hidden, so the moment it turns active marks when the menu opened it.
    s.SetActive(false);
    menu->settingsMenu = settings;
    content::BuildTransition(engine, camera);
  }
  int Shown() const {
    int n = 0;
    for (Object* b : menu->buttons) n += b->activeSelf();
    return n;
  }
};

TEST(MainMenuUI, ButtonsAppearOneByOneWhenTheMenuIsShown) {
  MenuWorld w;
  ASSERT_NE(w.menu, nullptr);
  ASSERT_EQ(w.menu->buttons.size(), 3u);  // Play, Leaderboards and Settings
  EXPECT_TRUE(w.menu->buttons[0]->activeSelf());
  EXPECT_FALSE(w.menu->buttons[1]->activeSelf());
  // One frame more than the step, because the timer can only be noticed on a frame at or after its
  // due time.
  w.RunSeconds(w.menu->hideButtonTimer + kFrame);
  EXPECT_TRUE(w.menu->buttons[1]->activeSelf());
}

TEST(MainMenuUI, TutorialButtonIsThereOnlyWithATutorialScene) {
  struct Case {
    bool tutorialScene;
    size_t buttons;
  };
  // Registering the scene is what adds the button: it takes index 1 and pushes Leaderboards one
  // place on, giving four buttons and not three.
  for (const Case& c : {Case{false, 3}, Case{true, 4}}) {
    test::UiFlowWorld w;
    if (c.tutorialScene) w.engine.RegisterScene("Tutorial", test::BuildFlowScene);
    w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    w.engine.LoadSceneNow("MainMenu");
    MainMenuUI* menu = w.engine.FindObjectOfType<MainMenuUI>(true);
    ASSERT_EQ(menu->buttons.size(), c.buttons);
    EXPECT_EQ(menu->buttons[1]->name(), c.tutorialScene ? "TutorialButton" : "LeaderboardsButton");
    if (!c.tutorialScene) continue;
    w.RunSeconds(1.5f);
    w.ClickOn(test::UiFlowWorld::ButtonOf(*menu->buttons[1]));
    const float pressed = w.engine.time();
    ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }));
    // The load waits for the hide time counted from the press. Two frames of slack cover the
    // frames on which the press and the start are noticed.
    EXPECT_NEAR(w.engine.time() - pressed, menu->HideTime(), 2 * kFrame);
    EXPECT_EQ(LevelLoader::instance->levelName, "Tutorial");
  }
}

TEST(MainMenuUI, PlayClosesThePanelsAtOnceWhileTheButtonsLeave) {
  MenuWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
  w.RunSeconds(0.5f);  // past the buttons' dead time
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.menu->buttons[0]));
  // Checked straight after the click, with no time run: Play does not wait for the hide time as
  // the tutorial does. The first button goes at once and the second one step later, while the
  // transition is already under way.
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
  EXPECT_EQ(LevelLoader::instance->levelName, "Game");
  EXPECT_FALSE(w.menu->buttons[0]->activeSelf());
  EXPECT_TRUE(w.menu->buttons[1]->activeSelf());
  w.RunSeconds(w.menu->hideButtonTimer);
  EXPECT_FALSE(w.menu->buttons[1]->activeSelf());
  ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneName() == "Game"; }));
}

TEST(MainMenuUI, LeaderboardsWhileOfflineOpenOnlyTheNotice) {
  MenuWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
  w.RunSeconds(0.5f);
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.menu->buttons[1]));
  ASSERT_TRUE(w.menu->MessageBoxNoConnection);
  EXPECT_TRUE(w.menu->MessageBoxNoConnection->object().activeSelf());
  // Had the press begun hiding the buttons, some would be gone after this wait; finding all of
  // them active shows that the menu stayed as it was.
  w.RunSeconds(0.5f);
  for (Object* b : w.menu->buttons) EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(w.manager().TransitionRunning());
}

TEST(MainMenuUI, TutorialLoadStartsAfterTheHideTimeAndTheLastButtonLeavesEarlier) {
  FourButtonWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
  ASSERT_EQ(w.Shown(), 4);
  const float pressed = w.engine.time();
  // Called directly because the buttons here are bare objects with nothing to click.
  w.menu->OnIntroductionButton();
  ASSERT_TRUE(w.RunUntil([&] { return w.Shown() == 0; }));
  // The buttons leave at 0, 0.1, 0.2 and 0.3 s. The slack of 1.5 frames is 0.025 s, well under one
  // step, so this moment cannot be confused with the start of the load at 0.4 s.
  EXPECT_NEAR(w.engine.time() - pressed, 0.3f, 1.5f * kFrame);
  ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }));
  EXPECT_NEAR(w.engine.time() - pressed, 0.4f, 1.5f * kFrame);
  EXPECT_EQ(LevelLoader::instance->levelName, "Tutorial");
}

TEST(MainMenuUI, SettingsOpenAfterTheHideTimeAndComingBackShowsTheButtonsAgain) {
  FourButtonWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return !w.manager().TransitionRunning(); }));
  const float pressed = w.engine.time();
  w.menu->OnSettingsButton();
  ASSERT_TRUE(w.RunUntil([&] { return w.settings->object().activeSelf(); }));
  EXPECT_NEAR(w.engine.time() - pressed, 0.4f, 1.5f * kFrame);
  EXPECT_FALSE(w.menu->object().activeSelf());
  EXPECT_EQ(w.settings->previousMenu.get(), w.menu->menuUI.get());

  // The settings' way back reopens the main menu: the buttons come one by one again.
  w.settings->CloseMenu();
  w.menu->menuUI->OpenMenu(false);
  EXPECT_EQ(w.Shown(), 1);
  // Half a frame over one step brings the second button but is too short for the third. The 0.2 s
  // that follow make about 0.308 s in all, past the fourth button's 0.3 s.
  w.RunSeconds(0.1f + 0.5f * kFrame);
  EXPECT_EQ(w.Shown(), 2);
  w.RunSeconds(0.2f);
  EXPECT_EQ(w.Shown(), 4);
}

}  // namespace
}  // namespace qm
