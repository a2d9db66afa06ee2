// One entry of a leaderboard list: rank, name, score and the figure's colours, read from the
// avatar colour text the back-end keeps for the player.
#pragma once

#include <optional>
#include <string>

#include "platform/core/core.h"
#include "platform/net/net.h"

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

  // The line for one entry of a board the back-end sent: its place, name, score and colours.
  static LeaderboardLine FromEntry(const net::PlayerLeaderboardEntry& entry);
  // A name from the back-end as it is drawn: cut after its 25th UTF-8 character.
  static std::optional<std::string> DrawnName(const std::optional<std::string>& name);
};

}  // namespace qm
