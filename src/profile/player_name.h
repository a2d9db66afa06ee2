// The name entry: the typed name on an on-screen keyboard, sent to the back-end on confirm.
// Opened from the leaderboards while the name is still the generated one (the boards open by
// themselves 2 s after the back-end takes the name), or from the settings menu to change it
// (the settings come back). A refused name leaves the menu up with the typed text, the reason
// and a close button.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class CloseButton;
class Keyboard;
class MenuUI;
class PixelText;
struct NameOutcome;

class PlayerName : public Component {
 public:
  // What a name must be: fewer characters play "Error" on confirm, more are not typed.
  static constexpr size_t kMinLength = 3;
  static constexpr size_t kMaxLength = 25;

  Ref<PixelText> inputField;           // the typed name, an input field; scene-configured
  Object* leaderboards = nullptr;      // the window with the LeaderboardManager
  Object* settingsMenu = nullptr;      // the settings menu's main page (a MenuUI)
  Ref<Keyboard> keyboard;              // scene-configured
  std::vector<Object*> buttonsToHide;  // hidden while the boards are about to open
  bool toLeaderboards = false;
  bool generatedName = false;
  Ref<PixelText> messageText;      // why a name was refused; scene-configured
  Color messageColor{1, 1, 1, 1};  // scene-configured
  Ref<CloseButton> closeButton;    // this menu's own; scene-configured

  PlayerName();

  void onEnable() override;
  void onDisable() override;

  void ShowMenu(bool toLeaderboards, MenuUI* previousMenu);
  void UpdatePlayerName();
  void Backspace();
  // Clears the field (the Clear key): a generated name is gone with it.
  void DeleteAll();
  // The close button: back where the menu came from.
  void OnCloseButton();
  void OpenLeaderboardDelayed();

  // A name is under way to the back-end: confirms do nothing until it answers.
  bool sending() const { return sending_; }
  // The reason shown for a refusal by the back-end's error number.
  static const char* RefusalText(int errorCode);

 private:
  void OnNameAnswer(const NameOutcome& outcome);
  void ShowMessage(const std::string& text);
  void ToggleButtonsToHide();
  MenuUI* menu() const;

  bool sending_ = false;
};

}  // namespace qm
