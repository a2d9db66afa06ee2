// One entry of a leaderboard list: rank, name, score and the figure's colours, read from the
// avatar colour text the back-end keeps for the player.
#pragma once

#include <optional>
#include <string>

#include "platform/core/core.h"

namespace qm {

struct LeaderboardLine {
  int rank = 0;                           // 1-based place shown in the row
  std::optional<std::string> playerName;  // absent: "Player unknown"
  int score = 0;
  bool useCustomColors = false;
  Color shellColor{0, 0, 0, 0};
  Color bodyColor{0, 0, 0, 0};

  LeaderboardLine() = default;
  // customColors: the avatar text "RRGGBB,RRGGBB,1" (absent: the figure's own colours).
  LeaderboardLine(int rank, std::optional<std::string> playerName, int score,
                  const std::optional<std::string>& customColors);
};

}  // namespace qm
