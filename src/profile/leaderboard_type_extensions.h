// The description text of each leaderboard: the back-end's statistic (and leaderboard) name.
#pragma once

#include <optional>
#include <string_view>

#include "profile/leaderboard_type.h"

namespace qm {

class LeaderboardTypeExtensions {
 public:
  // "DailyLeaderboard", …; the empty text for a value without one (Size).
  static std::string_view GetString(LeaderboardType val);
  // The type whose statistic name this is.
  static std::optional<LeaderboardType> FromString(std::string_view statisticName);
};

}  // namespace qm
