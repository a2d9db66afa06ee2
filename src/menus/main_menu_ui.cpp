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
  // Asking also starts a login when there is none; only a player who is logged out sees the notice.
  PlayfabManager* playfab = PlayfabManager::instance.get();
  if (!playfab || !playfab->IsClientLoggedIn()) {
    if (MessageBoxNoConnection) MessageBoxNoConnection->ShowWindow();
    return;
  }
  StartRoutine(HideButtons());
  StartRoutine(OpenLeaderboard());
}

Routine MainMenuUI::OpenLeaderboard() {
  co_await WaitForSeconds{HideTime()};
  // Closing the menu deactivates this object; the rest of this step still runs.
  if (menuUI) menuUI->CloseMenu();
  LeaderboardManager* board =
      leaderboards ? leaderboards->GetComponent<LeaderboardManager>() : nullptr;
  if (board) board->OpenLeaderboard(menuUI.get());
}

void MainMenuUI::OnSettingsButton() {
  if (!settingsMenu) {
    Log::Warning("menus", "MainMenuUI: no settings menu in the scene");
    return;
  }
  StartRoutine(HideButtons());
  StartRoutine(OpenSettingsMenu());
}

Routine MainMenuUI::OpenSettingsMenu() {
  co_await WaitForSeconds{HideTime()};
  // Closing the menu deactivates this object; the rest of this step still runs.
  if (menuUI) menuUI->CloseMenu();
  if (settingsMenu) settingsMenu->OpenMenu(menuUI.get(), true);
}

}  // namespace qm
