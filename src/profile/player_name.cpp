#include "profile/player_name.h"

#include <memory>

#include "audio/sounds.h"
#include "platform/store/store.h"
#include "profile/leaderboard_manager.h"
#include "profile/player_properties.h"
#include "profile/playfab_manager.h"
#include "profile/store_keys.h"
#include "ui/close_button.h"
#include "ui/keyboard.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

// The back-end's numbers for a refused name.
constexpr int kInvalidParams = 1000;  // the length, or characters it does not take
constexpr int kNameNotAvailable = 1058;
constexpr int kProfaneDisplayName = 1234;
constexpr float kLeaderboardDelay = 2;  // seconds from a taken name to the boards

}  // namespace

PlayerName::PlayerName() {
  BindMethod("OpenLeaderboardDelayed", [this] { OpenLeaderboardDelayed(); });
  BindMethod("UpdatePlayerName", [this] { UpdatePlayerName(); });
  BindMethod("Backspace", [this] { Backspace(); });
}

MenuUI* PlayerName::menu() const { return object().GetComponent<MenuUI>(); }

const char* PlayerName::RefusalText(int errorCode) {
  switch (errorCode) {
    case kNameNotAvailable:
      return "Name already taken";
    case kProfaneDisplayName:
      return "Name not allowed";
    case kInvalidParams:
      return "Use 3 to 25 characters";
    default:
      return "No connection";
  }
}

void PlayerName::onEnable() {
  const SettingsStore* store = engine().GetService<SettingsStore>();
  generatedName = !store || store->GetInt(keys::kGeneratedName, 1) == 1;
}

void PlayerName::onDisable() {
  if (PixelText* field = inputField.get()) field->ReturnCharactersToPool();
  if (PixelText* message = messageText.get()) message->ReturnCharactersToPool();
}

void PlayerName::ShowMenu(bool toBoards, MenuUI* previousMenu) {
  if (MenuUI* m = menu()) m->OpenMenu(previousMenu, !toBoards);
  // Heading for the boards the player confirms a name: there is no way back.
  if (toBoards && closeButton) closeButton->HideCloseButton();
  const PlayerProperties* profile = PlayerProperties::instance.get();
  if (PixelText* field = inputField.get()) field->SetText(profile ? profile->username : "");
  ShowMessage("");
  toLeaderboards = toBoards;
}

void PlayerName::ShowMessage(const std::string& text) {
  if (PixelText* message = messageText.get()) message->SetText(text, messageColor);
}

void PlayerName::Backspace() {
  if (generatedName) {
    DeleteAll();
    return;
  }
  if (Keyboard* k = keyboard.get()) k->Backspace();
}

void PlayerName::DeleteAll() {
  if (Keyboard* k = keyboard.get()) k->DeleteAll();
  generatedName = false;
}

void PlayerName::UpdatePlayerName() {
  if (sending_) return;  // one name at a time
  PixelText* field = inputField.get();
  if (!field) return;
  if (field->text.size() < kMinLength) {
    PlayOneShotSound("Error");
    return;
  }
  PlayfabManager* playfab = PlayfabManager::instance.get();
  if (!playfab || !playfab->IsClientLoggedIn()) {
    ShowMessage(RefusalText(0));
    PlayOneShotSound("Error");
    return;
  }
  sending_ = true;
  ShowMessage("");
  // The answer may come after this menu's scene has gone.
  std::weak_ptr<const char> alive = object().lifeToken();
  playfab->SubmitName(field->Utf8Text(), [this, alive](const NameOutcome& outcome) {
    if (!alive.expired()) OnNameAnswer(outcome);
  });
}

void PlayerName::OnNameAnswer(const NameOutcome& outcome) {
  sending_ = false;
  if (!outcome.accepted) {
    // The menu stays with what was typed, says why, and offers the way back.
    ShowMessage(RefusalText(outcome.errorCode));
    PlayOneShotSound("Error");
    if (CloseButton* close = closeButton.get()) {
      MenuUI* m = menu();
      close->SetupCloseButton(m, m ? m->previousMenu.get() : nullptr);
      close->ShowCloseButton();
    }
    return;
  }
  generatedName = false;
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    store->SetInt(keys::kGeneratedName, 0);
    (void)store->Save();  // a failed save is logged by the store
  }
  if (toLeaderboards) {
    ToggleButtonsToHide();
    Invoke("OpenLeaderboardDelayed", kLeaderboardDelay);
    return;
  }
  if (MenuUI* m = menu()) m->CloseMenu();
  if (MenuUI* settings = settingsMenu ? settingsMenu->GetComponent<MenuUI>() : nullptr) {
    settings->OpenMenu(true);
  }
}

void PlayerName::ToggleButtonsToHide() {
  for (Object* button : buttonsToHide) {
    if (button) button->SetActive(!button->activeSelf());
  }
}

void PlayerName::OpenLeaderboardDelayed() {
  ToggleButtonsToHide();
  if (MenuUI* m = menu()) m->CloseMenu();
  LeaderboardManager* board =
      leaderboards ? leaderboards->GetComponent<LeaderboardManager>() : nullptr;
  if (board) board->OpenLeaderboard();
}

void PlayerName::OnCloseButton() {
  if (CloseButton* close = closeButton.get()) close->HideCloseButton();
  if (!toLeaderboards) {
    // Back to the settings page it was opened from.
    if (CloseButton* close = closeButton.get()) close->OnCloseButton();
    return;
  }
  // From the boards: back to what the boards were opened from.
  if (MenuUI* m = menu()) m->CloseMenu();
  if (LeaderboardManager* board =
          leaderboards ? leaderboards->GetComponent<LeaderboardManager>() : nullptr) {
    board->OnCloseButton();
  }
}

}  // namespace qm
