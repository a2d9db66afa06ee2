/*
 * Maps leaderboard types to statistic names and back, with the switch in GetString as the single
 * table for both directions.
 */
#include "profile/leaderboard_type_extensions.h"

namespace qm {

std::string_view LeaderboardTypeExtensions::GetString(LeaderboardType val) {
  switch (val) {
    case LeaderboardType::Daily:
      return "DailyLeaderboard";
    case LeaderboardType::Weekly:
      return "WeeklyLeaderboard";
    case LeaderboardType::Monthly:
      return "MonthlyLeaderboard";
    case LeaderboardType::AllTime:
      return "AllTimeLeaderboard";
    case LeaderboardType::Size:
      break;
  }
  return {};
}

std::optional<LeaderboardType> LeaderboardTypeExtensions::FromString(
    std::string_view statisticName) {
  // Stops before Size, whose text is empty, so an empty name yields nullopt. The match is exact,
  // including case.
  for (int i = 0; i < static_cast<int>(LeaderboardType::Size); ++i) {
    const auto type = static_cast<LeaderboardType>(i);
    if (GetString(type) == statisticName) return type;
  }
  return std::nullopt;
}

}  // namespace qm
