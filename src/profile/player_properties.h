// The player's profile for the life of the process: back-end identity, display name, best
// score and rank per leaderboard, custom colours and swipe sensitivity. Only the colours,
// their switch and the sensitivity are stored on the device; the rest comes from the back-end
// after each login.
#pragma once

#include <array>
#include <string>

#include "platform/core/core.h"

namespace qm {

class SettingsStore;

class PlayerProperties : public Component {
 public:
  static inline Instance<PlayerProperties> instance;

  // Initial values: the profile object's stored data (the content builder may set others).
  std::string username = "Player";
  std::string playfabID;
  float m_teleportSwipeSensitivity = 0.25f;
  std::array<int, 4> scores{0, 0, 0, 0};    // by leaderboard: daily, weekly, monthly, all-time
  std::array<int, 4> rank{-1, -1, -1, -1};  // 0-based position; -1 = no score there
  bool useCustomColors = false;
  Color shellColor{230.0f / 255, 77.0f / 255, 23.0f / 255, 1};
  Color bodyColor{59.0f / 255, 230.0f / 255, 23.0f / 255, 1};

  float teleportSwipeSensitivity() const { return m_teleportSwipeSensitivity; }
  // Also writes the value under "SwipeSensitivity" (no save).
  void SetTeleportSwipeSensitivity(float value);

  int dailyScore() const { return scores[0]; }
  int weeklyScore() const { return scores[1]; }
  int monthlyScore() const { return scores[2]; }
  int allTimeScore() const { return scores[3]; }
  void SetDailyScore(int v) { scores[0] = v; }
  void SetWeeklyScore(int v) { scores[1] = v; }
  void SetMonthlyScore(int v) { scores[2] = v; }
  void SetAllTimeScore(int v) { scores[3] = v; }
  int dailyRank() const { return rank[0]; }
  int weeklyRank() const { return rank[1]; }
  int monthlyRank() const { return rank[2]; }
  int allTimeRank() const { return rank[3]; }
  void SetDailyRank(int v) { rank[0] = v; }
  void SetWeeklyRank(int v) { rank[1] = v; }
  void SetMonthlyRank(int v) { rank[2] = v; }
  void SetAllTimeRank(int v) { rank[3] = v; }

  // The avatar colour text: shell hex, ",", body hex, ",", 1 or 0 (15 characters).
  std::string customGlimmetSettings() const;
  // The leaderboard type with a first place worth a crown (score at least 503), or -1;
  // the highest index wins.
  int TopLeaderboard() const;

  void onCreate() override;

 private:
  void LoadProperties();
  SettingsStore* store_ = nullptr;
};

}  // namespace qm
