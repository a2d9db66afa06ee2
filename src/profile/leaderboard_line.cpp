/*
 * Turns a back-end leaderboard entry into a line ready to draw: the place counted from 1, the name
 * shortened, the colour text parsed by fixed positions.
 */
#include "profile/leaderboard_line.h"

#include <algorithm>

#include "profile/name_generator.h"

namespace qm {

LeaderboardLine::LeaderboardLine(int rank, std::optional<std::string> playerName, int score,
                                 const std::optional<std::string>& customColors)
    : rank(rank), playerName(std::move(playerName)), score(score) {
  useCustomColors = customColors.has_value();
  // The text splits into the shell colour at 0 to 5, the body colour at 7 to 12 and the on flag at
  // 14, so a different length is not parsed.
  if (!customColors || customColors->size() != 15) return;
  const std::string& text = *customColors;
  // A half that does not parse keeps its colour as it was; the separators are not examined.
  if (auto c = mathf::ParseHtmlColor("#" + text.substr(0, 6))) shellColor = *c;
  if (auto c = mathf::ParseHtmlColor("#" + text.substr(7, 6))) bodyColor = *c;
  useCustomColors = text[14] == '1';
}

LeaderboardLine LeaderboardLine::FromEntry(const net::PlayerLeaderboardEntry& entry) {
  return LeaderboardLine(entry.Position + 1, DrawnName(entry.DisplayName), entry.StatValue,
                         entry.Profile ? entry.Profile->AvatarUrl : std::nullopt);
}

std::optional<std::string> LeaderboardLine::DrawnName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  size_t cut = 0;
  size_t seen = 0;
  while (cut < name->size() && seen < NameGenerator::kMaxLength) {
    const unsigned char c = static_cast<unsigned char>((*name)[cut]);
    // The lead byte tells a character's length, so the cut does not split one: 0xC3 starts two
    // bytes.
    cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++seen;
  }
  return name->substr(0, std::min(cut, name->size()));
}

}  // namespace qm
