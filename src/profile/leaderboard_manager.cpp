/*
 * Runs the leaderboard window through its states: loading, shown, offline and hidden. Opening it
 * or turning to another board sets the title and fetches; the fetch shows the loading text and
 * asks the back-end, or goes offline without a login. GenerateLeaderboardList builds the rows from
 * the shared leaderboardList, which must already hold the back-end's lines, and ends the loading.
 * Awaits tells whether an answer for a board is still wanted, and closing the window resets the
 * state so that the next opening fetches again.
 */
#include "profile/leaderboard_manager.h"

#include <algorithm>

#include "platform/store/store.h"
#include "profile/leaderboard_row.h"
#include "profile/leaderboard_type_extensions.h"
#include "profile/player_name.h"
#include "profile/player_properties.h"
#include "profile/playfab_manager.h"
#include "profile/store_keys.h"
#include "screens/game_over_mobile.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"

namespace qm {

LeaderboardManager::LeaderboardManager() {
  BindMethod("OnLeftArrow", [this] { OnLeftArrow(); });
  BindMethod("OnRightArrow", [this] { OnRightArrow(); });
  BindMethod("OnCloseButton", [this] { OnCloseButton(); });
}

void LeaderboardManager::onCreate() { (void)instance.Claim(*this); }

// The board's name is compared because the arrows can change the board while a fetch is under way;
// the late answer for the former one is then turned away. Once offline, the window takes no answer
// either.
bool LeaderboardManager::Awaits(const std::string& statisticName) const {
  return object().activeInHierarchy() &&
         LeaderboardTypeExtensions::GetString(curLeaderboardType) == statisticName &&
         state_ != WindowState::Offline;
}

void LeaderboardManager::FetchFailed(const std::string& statisticName) {
  // A failure after the rows are shown leaves them standing.
  if (state_ == WindowState::Loading && Awaits(statisticName)) ShowOfflineText();
}

void LeaderboardManager::DestroyRows() {
  if (!leaderboardTable) return;
  for (Object* row : leaderboardTable->children()) {
    // A row already destroyed may still be in the list, and its characters must not be returned
    // twice.
    if (row->destroyed()) continue;
    // The characters go back to the font before their row goes, so none is destroyed with it.
    if (LeaderboardRow* r = row->GetComponent<LeaderboardRow>()) r->ReturnCharacters();
    engine().Destroy(*row);
  }
}

void LeaderboardManager::OpenLeaderboard() { OpenLeaderboard(previousMenu.get()); }

void LeaderboardManager::OpenLeaderboard(MenuUI* previous) {
  // A window built hidden takes its place as the scene's window when it first opens.
  if (!instance.Claim(*this)) return;
  previousMenu = previous;
  const SettingsStore* store = engine().GetService<SettingsStore>();
  const bool generatedName = store && store->GetInt(keys::kGeneratedName, 1) == 1;
  MenuUI* window = object().GetComponent<MenuUI>();
  // The name entry comes first while the name is still the generated one (when there is one).
  if (generatedName && enterPlayerNameMenu) {
    // Set by hand here, as the OpenMenu call at the end, which takes the previous menu, is not
    // reached on this path.
    if (window) window->previousMenu = previous;
    if (PlayerName* name = enterPlayerNameMenu->object().GetComponent<PlayerName>()) {
      name->ShowMenu(true, window);
    } else {
      enterPlayerNameMenu->OpenMenu(window, false);
    }
    return;
  }
  // A window that is already open is not fetched again and keeps its rows.
  if (!object().activeSelf() || state_ == WindowState::Hidden) {
    object().SetActive(true);
    ShowTitle();
    Fetch();
  }
  if (window) window->OpenMenu(previous, true);
}

void LeaderboardManager::Fetch() {
  PlayfabManager* playfab = PlayfabManager::instance.get();
  if (playfab && playfab->IsClientLoggedIn()) {
    // Loading has to be set before the request, as FetchFailed ignores a failure in any other
    // state.
    ShowLoadingText();
    playfab->GetLeaderBoard(std::string(LeaderboardTypeExtensions::GetString(curLeaderboardType)));
  } else {
    ShowOfflineText();
  }
}

void LeaderboardManager::ShowTitle() {
  const auto index = static_cast<size_t>(curLeaderboardType);
  if (curLeaderboardSprite && index < leaderboardTypes.size()) {
    curLeaderboardSprite->SetSprite(leaderboardTypes[index]);
  }
}

void LeaderboardManager::OnLeftArrow() {
  const int n = static_cast<int>(LeaderboardType::Size);
  // Adding n - 1 steps back without going negative: with 4 boards, 0 becomes 3 and 3 becomes 2.
  curLeaderboardType =
      static_cast<LeaderboardType>((static_cast<int>(curLeaderboardType) + n - 1) % n);
  ShowTitle();
  Fetch();
}

void LeaderboardManager::OnRightArrow() {
  const int n = static_cast<int>(LeaderboardType::Size);
  curLeaderboardType = static_cast<LeaderboardType>((static_cast<int>(curLeaderboardType) + 1) % n);
  ShowTitle();
  Fetch();
}

void LeaderboardManager::OnCloseButton() {
  DestroyRows();
  HideLoadingText();
  HideOfflineText();
  state_ = WindowState::Hidden;
  object().SetActive(false);
  // Back to the game-over screen this window was opened from, without its sounds.
  if (MenuUI* previous = previousMenu.get()) {
    if (GameOverMobile* screen = previous->object().GetComponent<GameOverMobile>()) {
      screen->ShowGameOverScreen(false);
    } else {
      previous->OpenMenu(false);
    }
  }
}

void LeaderboardManager::ShowLoadingText() {
  DestroyRows();
  HideOfflineText();
  if (loading) loading->SetActive(true);
  state_ = WindowState::Loading;
}

void LeaderboardManager::ShowOfflineText() {
  DestroyRows();
  HideLoadingText();
  if (offlineText) offlineText->SetActive(true);
  state_ = WindowState::Offline;
}

void LeaderboardManager::HideLoadingText() {
  if (loading) loading->SetActive(false);
}

void LeaderboardManager::HideOfflineText() {
  if (offlineText) offlineText->SetActive(false);
}

void LeaderboardManager::GenerateLeaderboardList(int linesToGenerate) {
  // 1. Fill up with built-in lines, as many as are missing and as there are.
  const int missing = linesToGenerate - static_cast<int>(leaderboardList.size());
  // With 10 wanted, 7 present and 5 built in, 3 are added; a list that is already long enough
  // gives zero or less and the loop does not run.
  const int fill = std::min(missing, static_cast<int>(defaultLeaderboardList.size()));
  for (int i = 0; i < fill; ++i)
    leaderboardList.push_back(defaultLeaderboardList[static_cast<size_t>(i)]);
  // 2. Highest score first; equal scores keep the order they came in.
  std::stable_sort(
      leaderboardList.begin(), leaderboardList.end(),
      [](const LeaderboardLine& a, const LeaderboardLine& b) { return a.score > b.score; });
  // 3.-4. The rows: the player's by name; places within the top ten by their sorted place.
  DestroyRows();
  const PlayerProperties* profile = PlayerProperties::instance.get();
  playerLines_.assign(leaderboardList.size(), false);
  for (size_t i = 0; i < leaderboardList.size(); ++i) {
    LeaderboardLine& line = leaderboardList[i];
    // Matched by name alone, so another line with the same name is marked too; without a profile
    // none is.
    playerLines_[i] = profile && line.playerName && *line.playerName == profile->username;
    // A line ranked 57 keeps that number wherever it sorts, while one ranked 3 that sorts to index
    // 4 becomes 5.
    if (line.rank <= 10) line.rank = static_cast<int>(i) + 1;
    if (!leaderboardTable || !rowTemplate.build) continue;
    Object& row = engine().Instantiate(rowTemplate, leaderboardTable);
    if (LeaderboardRow* r = row.GetComponent<LeaderboardRow>()) {
      r->SetRow(line, static_cast<int>(i), playerLines_[i]);
    }
  }
  // 5.
  HideLoadingText();
  HideOfflineText();
  state_ = WindowState::Shown;
}

// Shows the message box itself when there is no login, so the caller only has to stop on false.
bool LeaderboardsReachable(MessageBox* noConnection) {
  PlayfabManager* playfab = PlayfabManager::instance.get();
  if (playfab && playfab->IsClientLoggedIn()) return true;
  if (noConnection) noConnection->ShowWindow();
  return false;
}

Routine OpenLeaderboardAfter(float wait, Ref<MenuUI> from, Object* leaderboards) {
  co_await WaitForSeconds{wait};
  // The menu may have gone during the wait, so the reference is tested now; it is closed before
  // the board opens.
  if (from) from->CloseMenu();
  if (auto* board = leaderboards ? leaderboards->GetComponent<LeaderboardManager>() : nullptr)
    board->OpenLeaderboard(from.get());
}

}  // namespace qm
