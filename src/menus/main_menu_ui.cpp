/*
 * The buttons appear and leave one at a time through two routines, which are started and not
 * waited for. Each handler that leaves the menu starts HideButtons and then a load or a second
 * routine beside it. The two are kept in step by the delay from HideTime() alone, not by any
 * signal.
 */
#include "menus/main_menu_ui.h"

#include "profile/leaderboard_manager.h"
#include "profile/playfab_manager.h"
#include "scenes/level_loader.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"

namespace qm {

MainMenuUI::MainMenuUI() {
  BindMethod("OnPlayButton", [this] { OnPlayButton(); });
  BindMethod("OnIntroductionButton", [this] { OnIntroductionButton(); });
  BindMethod("OnLeaderboardButton", [this] { OnLeaderboardButton(); });
  BindMethod("OnSettingsButton", [this] { OnSettingsButton(); });
}

void MainMenuUI::onEnable() { StartRoutine(ShowButtons()); }

Routine MainMenuUI::ShowButtons() {
  for (Object* button : buttons) {
    if (button) button->SetActive(true);
    co_await WaitForSeconds{hideButtonTimer};
  }
}

Routine MainMenuUI::HideButtons() {
  for (Object* button : buttons) {
    if (button) button->SetActive(false);
    // The wait also follows a null entry, so the routine lasts as long as HideTime() says: 4
    // entries at 0.1 s take 0.4 s.
    co_await WaitForSeconds{hideButtonTimer};
  }
}

void MainMenuUI::OnPlayButton() {
  StartRoutine(HideButtons());
  if (LevelLoader* loader = LevelLoader::instance.get()) loader->LoadLevel("Game");
}

void MainMenuUI::OnIntroductionButton() {
  StartRoutine(HideButtons());
  if (LevelLoader* loader = LevelLoader::instance.get()) loader->LoadLevel("Tutorial", HideTime());
}

void MainMenuUI::OnLeaderboardButton() {
  // Checked before HideButtons starts, so a refusal leaves the buttons in place.
  if (!LeaderboardsReachable(MessageBoxNoConnection.get())) return;
  StartRoutine(HideButtons());
  StartRoutine(OpenLeaderboardAfter(HideTime(), menuUI, leaderboards));
}

void MainMenuUI::OnSettingsButton() {
  if (!settingsMenu) {
    Log::Warning("menus", "MainMenuUI: no settings menu in the scene");
    return;
  }
  StartRoutine(HideButtons());
  StartRoutine(OpenMenuAfter(HideTime(), menuUI, settingsMenu));
}

}  // namespace qm
