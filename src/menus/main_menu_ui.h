// The main menu of the "MainMenu" scene: buttons that appear one after another whenever the
// menu is shown and leave one after another before the game moves on.
#pragma once

#include <vector>

#include "platform/core/core.h"

namespace qm {

class MenuUI;
class MessageBox;

class MainMenuUI : public Component {
 public:
  Ref<MenuUI> menuUI;              // the main menu itself
  Object* leaderboards = nullptr;  // the leaderboard screen
  Ref<MenuUI> settingsMenu;
  std::vector<Object*> buttons;            // in the order they appear and leave
  float hideButtonTimer = 0;               // seconds between two buttons
  Ref<MessageBox> MessageBoxNoConnection;  // shown for leaderboards while offline

  MainMenuUI();

  void onEnable() override;

  void OnPlayButton();
  void OnIntroductionButton();
  void OnLeaderboardButton();
  void OnSettingsButton();

  // The length of HideButtons: every leaving action waits this long.
  float HideTime() const { return hideButtonTimer * static_cast<float>(buttons.size()); }

 private:
  Routine ShowButtons();
  Routine HideButtons();
};

}  // namespace qm
