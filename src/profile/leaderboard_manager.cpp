#include "profile/leaderboard_manager.h"

#include <algorithm>

#include "profile/leaderboard_type_extensions.h"
#include "profile/player_properties.h"

namespace qm {

void LeaderboardManager::onCreate() {
  gameObject().SetActive(false);
  gameObject().SetActive(true);
  (void)instance.Claim(*this);
}

bool LeaderboardManager::Awaits(const std::string& statisticName) const {
  return gameObject().activeInHierarchy() &&
         LeaderboardTypeExtensions::GetString(curLeaderboardType) == statisticName &&
         state_ != WindowState::Offline;
}

void LeaderboardManager::FetchFailed(const std::string& statisticName) {
  if (state_ == WindowState::Loading && Awaits(statisticName)) ShowOfflineText();
}

void LeaderboardManager::DestroyRows() {
  if (!leaderboardTable) return;
  for (GameObject* row : leaderboardTable->children()) engine().Destroy(*row);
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
    playerLines_[i] = profile && line.playerName && *line.playerName == profile->username;
    if (line.rank <= 10) line.rank = static_cast<int>(i) + 1;
  }
  // 5.
  HideLoadingText();
  HideOfflineText();
  state_ = WindowState::Shown;
}

}  // namespace qm
