// The leaderboard window of a scene: one of the four boards, up to ten or eleven rows filled up
// with built-in lines of made-up players, paged with two arrows, with loading and offline
// notices. The back-end client's answers fill `leaderboardList` and ask for the build.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "profile/leaderboard_line.h"
#include "profile/leaderboard_type.h"

namespace qm {

class MenuUI;
class MessageBox;

class LeaderboardManager : public Component {
 public:
  enum class WindowState { Hidden, Loading, Offline, Shown };

  Object* leaderboardTable = nullptr;  // parent of the rows; scene-configured
  LeaderboardType curLeaderboardType = LeaderboardType::Daily;  // kept while closed
  Ref<SpriteRenderer> curLeaderboardSprite;                     // the title picture
  std::array<const Sprite*, 4> leaderboardTypes{};      // title pictures by type; scene-configured
  Object* loading = nullptr;                            // the loading notice; scene-configured
  Object* offlineText = nullptr;                        // the offline notice; scene-configured
  Ref<MenuUI> previousMenu;                             // the menu to return to
  Ref<MenuUI> enterPlayerNameMenu;                      // the name entry; scene-configured
  std::vector<LeaderboardLine> defaultLeaderboardList;  // at least 10; scene-configured
  std::vector<LeaderboardLine> leaderboardList;         // the lines of the current build
  static inline Instance<LeaderboardManager> instance;
  Template rowTemplate;  // carries a LeaderboardRow; scene-configured

  LeaderboardManager();
  void onCreate() override;

  // Opens the window on the current board (or the name entry first while the name is still
  // the generated one and a name entry is there), returning to previousMenu.
  void OpenLeaderboard(MenuUI* previousMenu);
  void OpenLeaderboard();
  void OnLeftArrow();
  void OnRightArrow();
  void OnCloseButton();

  // Builds the rows from leaderboardList, filled up to linesToGenerate lines with built-in
  // ones (never more than there are), sorted by score (equal scores keep their order), ranked.
  void GenerateLeaderboardList(int linesToGenerate);

  // Whether an answer for this statistic belongs to what the window shows now.
  bool Awaits(const std::string& statisticName) const;
  // A fetch for this statistic failed: the loading notice gives way to the offline one.
  void FetchFailed(const std::string& statisticName);

  void ShowLoadingText();
  void ShowOfflineText();
  void HideLoadingText();
  void HideOfflineText();

  WindowState windowState() const { return state_; }
  // The lines of the last build, in the order drawn, with their ranks.
  const std::vector<LeaderboardLine>& builtLines() const { return leaderboardList; }
  // Which of the built lines are the player's (same order).
  const std::vector<bool>& playerLines() const { return playerLines_; }

 private:
  void DestroyRows();
  void ShowTitle();
  void Fetch();

  WindowState state_ = WindowState::Hidden;
  std::vector<bool> playerLines_;
};

// The leaderboard button of the main menu and the game-over screen. Asking also starts a login
// when there is none; only a player who is logged out sees `noConnection` (false).
[[nodiscard]] bool LeaderboardsReachable(MessageBox* noConnection);
// After `wait` seconds (the screen's buttons hiding) `from` closes and the leaderboard window
// on `leaderboards` opens, returning to `from`. Closing `from` deactivates the object the
// routine runs on; the rest of that step still runs.
Routine OpenLeaderboardAfter(float wait, Ref<MenuUI> from, Object* leaderboards);

}  // namespace qm
