// The name entry of the "Game" scene, as the program runs it (its services, the local back-end):
// the game-over screen's Leaderboards ask a player with a generated name for one first, the
// boards follow 2 s after the back-end takes it, and their Back returns to the screen.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "platform/net/net.h"
#include "profile/leaderboard_manager.h"
#include "profile/player_name.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"
#include "run/level_manager.h"
#include "screens/game_over_mobile.h"
#include "tests/support/game_run.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

TEST(NameEntryInTheGame, TheGameOverBoardsAskForANameFirstAndComeBackToTheScreen) {
  test::GameRun run;
  ASSERT_TRUE(run.ok);
  for (int i = 0; i < 600 && run.state() != GameState::Running; ++i) run.Frames(1);
  ASSERT_EQ(run.state(), GameState::Running);
  ASSERT_EQ(run.store().GetInt(keys::kGeneratedName, 0), 1);  // the account's first login
  LevelManager::instance->TriggerGameOver();
  run.Frames(240);  // the screen fades in, its buttons appear
  GameOverMobile* screen = run.engine.FindObjectOfType<GameOverMobile>(true);
  ASSERT_TRUE(screen->object().activeSelf());
  PlayerName* name = run.engine.FindObjectOfType<PlayerName>(true);
  LeaderboardManager* board = run.engine.FindObjectOfType<LeaderboardManager>(true);
  MenuUI* menu = name->object().GetComponent<MenuUI>();

  screen->OnLeaderboardButton();
  run.Frames(60);
  ASSERT_TRUE(menu->object().activeSelf());
  EXPECT_TRUE(name->toLeaderboards);
  EXPECT_FALSE(board->object().activeSelf());
  EXPECT_FALSE(name->closeButton->object().activeSelf());
  EXPECT_EQ(name->inputField->Utf8Text(), PlayerProperties::instance->username);

  name->DeleteAll();
  name->inputField->SetText("Runner7");
  name->UpdatePlayerName();
  for (int i = 0; i < 60 && name->sending(); ++i) run.Frames(1);
  ASSERT_FALSE(name->sending());
  EXPECT_EQ(PlayerProperties::instance->username, "Runner7");
  EXPECT_EQ(run.store().GetInt(keys::kGeneratedName, 1), 0);
  run.Frames(150);  // 2 s, and the board's answers
  EXPECT_FALSE(menu->object().activeSelf());
  ASSERT_TRUE(board->object().activeSelf());
  EXPECT_EQ(board->windowState(), LeaderboardManager::WindowState::Shown);

  board->OnCloseButton();
  run.Frames(30);
  EXPECT_FALSE(board->object().activeSelf());
  EXPECT_TRUE(screen->object().activeSelf());
}

}  // namespace
}  // namespace qm
