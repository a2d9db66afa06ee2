/*
 * Plays the end of a run on the touch game over screen and checks its numbers, its buttons and
 * where each button leads. Every test builds its own world, sets a score, shows the screen and
 * then lets time pass, because the buttons come and go one by one. A press first sends the buttons
 * away, and the restart, scene change or menu follows once HideTime() has passed. The last tests
 * press the same buttons by keyboard and gamepad through the key navigation.
 */
#include "screens/game_over_mobile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "platform/input/input.h"
#include "player/hyper_speed_ui.h"
#include "profile/player_properties.h"
#include "screens/leaderboard_score.h"
#include "tests/scenes/game_over_scene.h"
#include "ui/character.h"
#include "ui/key_navigation.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

using test::RunEndWorld;

constexpr float kFrame = 1.0f / 60;

// An empty text fails, so a number that was never written cannot pass as correctly coloured; a
// character without a renderer fails too.
bool AllCharsIn(const PixelText& text, Color color) {
  if (text.chars.empty()) return false;
  for (const Character* c : text.chars) {
    if (!c->sr || c->sr->color() != color) return false;
  }
  return true;
}

TEST(GameOverMobile, ScoreHasAtLeastFiveDigitsWithLeadingZeros) {
  struct Case {
    int score;
    const char* shown;
  };
  // Short scores are filled up to five digits, 42 to 00042, while 123456 keeps all six and is not
  // cut.
  for (const Case& c :
       {Case{0, "00000"}, Case{42, "00042"}, Case{99999, "99999"}, Case{123456, "123456"}}) {
    SCOPED_TRACE(c.score);
    RunEndWorld w;
    w.game->score = c.score;
    w.touch->ShowGameOverScreen(false);
    EXPECT_TRUE(w.touch->object().activeSelf());
    EXPECT_EQ(w.touch->scoreText->Utf8Text(), c.shown);
    // Each digit is a character object of its own, so leftovers from an earlier text would show in
    // the count.
    EXPECT_EQ(w.touch->scoreText->chars.size(), std::string(c.shown).size());
    EXPECT_TRUE(AllCharsIn(*w.touch->scoreText, CharLoader::instance->defaultColor));
    // Drawn over the backdrop, not under it.
    const SpriteRenderer* backdrop = w.touch->object().GetComponent<SpriteRenderer>();
    for (const Character* ch : w.touch->scoreText->chars) {
      EXPECT_EQ(ch->sr->sortingLayerID(), backdrop->sortingLayerID());
      EXPECT_GT(ch->sr->sortingOrder(), backdrop->sortingOrder());
    }
  }
}

TEST(GameOverMobile, BeatenWeeklyAndMonthlyAloneAreHighlightedAndStaySoWhenShownAgain) {
  RunEndWorld w;
  // A score of 50 beats only the 10 and the 20, the entries at index 1 and 2.
  const std::array<int, 4> before{500, 10, 20, 500};
  PlayerProperties::instance->scores = before;
  w.game->score = 50;
  w.touch->ShowGameOverScreen(true);
  // The game manager's highscore check, leaderboard by leaderboard.
  for (int n = 0; n < 4; ++n) {
    // Passes the better of the old and the new number, with the flag set only for a strictly
    // higher score.
    const bool beaten = w.game->score > before[size_t(n)];
    w.touch->UpdateHighscore(n, beaten ? w.game->score : before[size_t(n)], beaten);
  }
  const Color normal = CharLoader::instance->defaultColor;
  const Color high = w.touch->newHighscoreColor;
  // With equal colours the checks below could not tell a highlighted number from a normal one.
  ASSERT_NE(normal, high);
  const auto check = [&] {
    const auto& t = w.touch->highscoreTexts;
    EXPECT_EQ(t[0]->Utf8Text(), "00500");
    EXPECT_EQ(t[1]->Utf8Text(), "00050");
    EXPECT_EQ(t[2]->Utf8Text(), "00050");
    EXPECT_EQ(t[3]->Utf8Text(), "00500");
    EXPECT_TRUE(AllCharsIn(*t[0], normal));
    EXPECT_TRUE(AllCharsIn(*t[1], high));
    EXPECT_TRUE(AllCharsIn(*t[2], high));
    EXPECT_TRUE(AllCharsIn(*t[3], normal));
  };
  check();

  // Back from the leaderboards: shown again without sounds; nothing is beaten any more.
  w.touch->menuUI->CloseMenu();
  w.RunSeconds(0.2f);
  w.touch->ShowGameOverScreen(false);
  for (int n = 0; n < 4; ++n) {
    // The numbers are the same as before, but no flag is set this time: the highlight has to come
    // from what the texts remember.
    w.touch->UpdateHighscore(n, std::max(before[size_t(n)], 50), false);
  }
  check();
  // The mark is kept in the component beside each text, which is how it survives the second call.
  EXPECT_TRUE(
      w.touch->highscoreTexts[1]->object().GetComponent<LeaderboardScore>()->highscoreBeaten);
  EXPECT_FALSE(
      w.touch->highscoreTexts[0]->object().GetComponent<LeaderboardScore>()->highscoreBeaten);
}

TEST(GameOverMobile, SendsAShownOrArrivingHyperSpeedButtonAway) {
  using State = HyperSpeedUI::ButtonState;
  struct Case {
    State before;
    State after;
    float speedAfter;
  };
  // The button starts with speed -2. In the first two states it is turned round to 2 and sent out;
  // one that is already leaving or hidden keeps both its state and its speed.
  for (const Case& c : {Case{State::MovingInview, State::MovingOutview, 2},
                        Case{State::Visable, State::MovingOutview, 2},
                        Case{State::MovingOutview, State::MovingOutview, -2},
                        Case{State::Hidden, State::Hidden, -2}}) {
    SCOPED_TRACE(static_cast<int>(c.before));
    RunEndWorld w;
    HyperSpeedUI& button = w.engine.CreateObject("HyperSpeedButton").AddComponent<HyperSpeedUI>();
    button.buttonState = c.before;
    button.moveSpeed = -2;
    w.touch->ShowGameOverScreen(false);
    EXPECT_EQ(button.buttonState, c.after);
    EXPECT_EQ(button.moveSpeed, c.speedAfter);
  }
}

TEST(GameOverMobile, UnknownLeaderboardTypeIsAnErrorAndChangesNothing) {
  RunEndWorld w;
  // Valid types are 0 to 3, so 4 and -1 are the nearest values outside on either side.
  w.touch->UpdateHighscore(4, 10, true);
  w.touch->UpdateHighscore(-1, 10, true);
  EXPECT_TRUE(
      Log::Contains(LogLevel::Error, "GameOverMobile: no highscore text for leaderboard 4"));
  for (const auto& t : w.touch->highscoreTexts) EXPECT_TRUE(t->chars.empty());
}

TEST(GameOverMobile, ButtonsAppearOneByOneAndTheBackdropFadesIn) {
  RunEndWorld w;
  const auto& buttons = w.touch->buttons;
  ASSERT_EQ(buttons.size(), 4u);  // Restart, MainMenu, Leaderboards and Settings
  // Taken before the screen is shown, as all the buttons' times count from here.
  const float t0 = w.engine.time();
  w.touch->ShowGameOverScreen(false);
  const SpriteRenderer* backdrop = w.touch->object().GetComponent<SpriteRenderer>();
  EXPECT_FLOAT_EQ(backdrop->color().a, 0);
  const float step = w.touch->hideButtonTimer;
  for (size_t k = 0; k < buttons.size(); ++k) {
    // Runs up to an absolute time, so rounding does not add up from button to button. The extra
    // half frame puts the check just behind the moment the button is due.
    w.RunSeconds(t0 + step * float(k) + 0.5f * kFrame - w.engine.time());
    for (size_t i = 0; i < buttons.size(); ++i) {
      // At step 0 only the first button is up, at step 3 all four.
      EXPECT_EQ(buttons[i]->activeSelf(), i <= k) << "button " << i << " at step " << k;
    }
  }
  w.RunSeconds(w.touch->fadeInTime);
  EXPECT_GT(backdrop->color().a, 0.9f);
  EXPECT_LT(backdrop->color().a, 1.0f);  // the fade stops short of its last step
  // Only the alpha is faded; the colour itself stays as it was.
  EXPECT_EQ(backdrop->color().r, 1.0f);
}

TEST(GameOverMobile, RestartEmptiesTheNumbersAtOnceAndRestartsHSecondsAfterThePress) {
  RunEndWorld w;
  w.game->score = 42;
  w.touch->ShowGameOverScreen(false);
  w.RunSeconds(1.0f);  // every button shown and past its dead time
  Object& restart = RunEndWorld::ButtonOf(*w.touch->buttons[0]);
  w.ClickOn(restart);
  // Read after the click, which itself runs two frames, one for the press and one for the release;
  // hence the tolerance of two frames below.
  const float pressed = w.engine.time();
  // The number goes at once, without waiting for the buttons to leave.
  EXPECT_TRUE(w.touch->scoreText->chars.empty());
  EXPECT_FALSE(w.touch->buttons[0]->activeSelf());
  EXPECT_TRUE(w.touch->buttons[2]->activeSelf());  // the others leave one by one
  const float h = w.touch->HideTime();
  EXPECT_FLOAT_EQ(h, 0.4f);  // four buttons, 0.1 s apart
  ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }, 120));
  EXPECT_NEAR(w.engine.time() - pressed, h, 2 * kFrame);
  EXPECT_EQ(w.manager().transitionState, SceneTransitionState::Unloading);
  EXPECT_EQ(LevelLoader::instance->levelName, "Game");
  // The first load of the scene is the world's own, the second is the restart.
  ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneLoadsByName().at("Game") == 2; }, 300));
}

TEST(GameOverMobile, MainMenuClosesThePanelsHSecondsAfterThePress) {
  RunEndWorld w;
  w.touch->ShowGameOverScreen(false);
  w.RunSeconds(1.0f);
  w.ClickOn(RunEndWorld::ButtonOf(*w.touch->buttons[1]));
  const float pressed = w.engine.time();
  ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }, 120));
  // The way to the main menu takes the same wait as a restart, so the buttons are gone before the
  // transition covers the screen.
  EXPECT_NEAR(w.engine.time() - pressed, w.touch->HideTime(), 2 * kFrame);
  ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneName() == "MainMenu"; }, 300));
}

TEST(GameOverMobile, LeaderboardsWhileOfflineOpenOnlyTheNotice) {
  RunEndWorld w;
  w.touch->ShowGameOverScreen(false);
  w.RunSeconds(1.0f);
  w.ClickOn(RunEndWorld::ButtonOf(*w.touch->buttons[2]));
  EXPECT_TRUE(w.touch->MessageBoxNoConnection->object().activeSelf());
  // One second is longer than the 0.4 s the four buttons need to leave, so a departure started by
  // mistake would be visible in the checks that follow.
  w.RunSeconds(1.0f);
  for (Object* b : w.touch->buttons) EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(w.manager().TransitionRunning());
  EXPECT_TRUE(w.touch->object().activeSelf());
}

TEST(GameOverMobile, ReturningFromTheSettingsShowsTheButtonsOneByOneAndKeepsTheNumbers) {
  RunEndWorld w;
  Object& settingsObject = w.engine.CreateObject("Settings");
  MenuUI& settings = settingsObject.AddComponent<MenuUI>();
  // Starts switched off, so that its becoming active marks the moment the game over screen hands
  // over.
  settingsObject.SetActive(false);
  w.touch->settingsMenu = &settingsObject;
  w.game->score = 42;
  w.touch->ShowGameOverScreen(false);
  w.RunSeconds(1.0f);
  const float pressed = w.engine.time();
  w.touch->OnSettingsButton();
  ASSERT_TRUE(w.RunUntil([&] { return settingsObject.activeSelf(); }, 60));
  EXPECT_NEAR(w.engine.time() - pressed, w.touch->HideTime(), 2 * kFrame);
  EXPECT_FALSE(w.touch->object().activeSelf());
  // The settings remember which menu opened them, so that they can lead back to it.
  EXPECT_EQ(settings.previousMenu.get(), w.touch->menuUI.get());

  settings.CloseMenu();
  // Reopened through the menu and not through ShowGameOverScreen: the score must still be there
  // without being set again.
  w.touch->menuUI->OpenMenu(false);
  EXPECT_EQ(w.touch->scoreText->Utf8Text(), "00042");
  const auto shown = [&] {
    int n = 0;
    for (Object* b : w.touch->buttons) n += b->activeSelf();
    return n;
  };
  // The first button is up without a single frame having run.
  EXPECT_EQ(shown(), 1);
  // Half a frame past the second button's time; the next wait is one whole interval and so keeps
  // that distance.
  w.RunSeconds(w.touch->hideButtonTimer + 0.5f * kFrame);
  EXPECT_EQ(shown(), 2);
  w.RunSeconds(w.touch->hideButtonTimer);
  EXPECT_EQ(shown(), 3);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Keys and pad buttons pressed and released between two frames.
void Tap(RunEndWorld& w, std::function<void(Input&, bool)> feed) {
  // Press and release each get a frame of their own, so a tap takes two frames and the key is up
  // again when it returns.
  feed(*w.input, true);
  w.engine.RunFrame(kFrame);
  feed(*w.input, false);
  w.engine.RunFrame(kFrame);
}

// Shows the screen while it is being built, so the buttons' dead time starts just before a test's
// first tap.
struct KeyWorld : RunEndWorld {
  KeyWorld() {
    engine.CreateObject("KeyNavigation").AddComponent<KeyNavigation>();
    touch->ShowGameOverScreen(false);
  }
};

TEST(GameOverMobile, EnterSpaceAndPadARestartOnceTheDeadTimeIsOver) {
  const std::pair<const char*, std::function<void(Input&, bool)>> presses[] = {
      {"Enter", [](Input& i, bool d) { i.FeedKey(Key::Enter, d); }},
      {"Space", [](Input& i, bool d) { i.FeedKey(Key::Space, d); }},
      {"pad A", [](Input& i, bool d) { i.FeedGamepadButton(GamepadButton::A, d); }},
  };
  for (const auto& [name, feed] : presses) {
    SCOPED_TRACE(name);
    KeyWorld w;
    // This tap ends about 0.03 s after the screen appeared, and neither the button nor the game
    // may react to it.
    Tap(w, feed);  // still in the restart button's dead time: nothing
    EXPECT_TRUE(w.touch->buttons[0]->activeSelf());
    EXPECT_FALSE(w.engine.HasInvoke(*w.game, "Restart"));
    w.RunSeconds(0.5f);
    Tap(w, feed);
    EXPECT_FALSE(w.touch->buttons[0]->activeSelf()) << "the buttons leave as for a click";
    // The restart is only scheduled at this point; the second scene load further down shows that
    // it is carried out.
    EXPECT_TRUE(w.engine.HasInvoke(*w.game, "Restart"));
    ASSERT_TRUE(w.RunUntil([&] { return w.engine.sceneLoadsByName().at("Game") == 2; }, 300));
  }
}

TEST(GameOverMobile, ArrowsChooseAnotherButtonForEnter) {
  KeyWorld w;
  // Waits until all four buttons are up, so that there is a neighbour to move to.
  w.RunSeconds(1.0f);
  Tap(w, [](Input& i, bool d) { i.FeedKey(Key::Right, d); });  // the first press picks Restart
  EXPECT_EQ(KeyNavigation::instance->selected(), &RunEndWorld::ButtonOf(*w.touch->buttons[0]));
  // The stick is pushed to 0.9 and let go again, which must move the choice by one button, just as
  // an arrow key does.
  Tap(w, [](Input& i, bool d) { i.FeedGamepadAxis(GamepadAxis::LeftX, d ? 0.9f : 0); });
  EXPECT_EQ(KeyNavigation::instance->selected(), &RunEndWorld::ButtonOf(*w.touch->buttons[1]));
  Tap(w, [](Input& i, bool d) { i.FeedKey(Key::Enter, d); });
  // Enter has to act on the chosen button alone and must not fall back to a restart.
  EXPECT_FALSE(w.engine.HasInvoke(*w.game, "Restart"));
  ASSERT_TRUE(w.RunUntil([&] { return w.manager().TransitionRunning(); }, 120));
  EXPECT_EQ(LevelLoader::instance->levelName, "MainMenu");
}

}  // namespace
}  // namespace qm
