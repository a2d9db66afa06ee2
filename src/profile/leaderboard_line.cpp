#include "profile/leaderboard_line.h"

namespace qm {

LeaderboardLine::LeaderboardLine(int rank, std::optional<std::string> playerName, int score,
                                 const std::optional<std::string>& customColors)
    : rank(rank), playerName(std::move(playerName)), score(score) {
  useCustomColors = customColors.has_value();
  if (!customColors || customColors->size() != 15) return;
  const std::string& text = *customColors;
  // A half that does not parse keeps its colour as it was; the separators are not examined.
  if (auto c = mathf::ParseHtmlColor("#" + text.substr(0, 6))) shellColor = *c;
  if (auto c = mathf::ParseHtmlColor("#" + text.substr(7, 6))) bodyColor = *c;
  useCustomColors = text[14] == '1';
}

}  // namespace qm
