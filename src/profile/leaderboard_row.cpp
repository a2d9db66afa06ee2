/*
 * Draws one leaderboard line with characters borrowed from the font loader. SetRow places the row
 * and hands rank, name and score to DrawText, which notes each borrowed character in
 * charactersInUse; ReturnCharacters works through that list when the row is disabled.
 */
#include "profile/leaderboard_row.h"

#include <cstdio>

#include "colours/custom_color_swap.h"
#include "profile/leaderboard_line.h"
#include "ui/char_loader.h"
#include "ui/character.h"
#include "ui/pixel_text.h"

namespace qm {

void LeaderboardRow::onDisable() { ReturnCharacters(); }

void LeaderboardRow::ReturnCharacters() {
  CharLoader* loader = CharLoader::instance.get();
  for (Character* c : charactersInUse) {
    // While the game shuts down the font's own objects may be gone first.
    if (!loader || loader->object().destroyed()) break;
    c->object().SetParent(&loader->object(), false);
    c->object().SetActive(false);
  }
  // Cleared even after the early break, so no pointer to a character that may be gone is kept.
  charactersInUse.clear();
}

// Drawing only adds characters, so a row that is set again needs ReturnCharacters first.
void LeaderboardRow::SetRow(LeaderboardLine& ldl, int rowNumber, bool isPlayer) {
  transform().SetLocalPosition({0, rowHeight * static_cast<float>(rowNumber), 0});
  DrawText(rankText, rankPos, ldl.score != 0 ? std::to_string(ldl.rank) : std::string(), isPlayer);
  // The line belongs to the caller, so the substitute name stays in it after the call.
  if (!ldl.playerName) ldl.playerName = "Player unknown";
  DrawText(nameText, namePos, *ldl.playerName, isPlayer);
  char score[16];
  // Pads with zeros, so 503 is drawn as 00503.
  std::snprintf(score, sizeof score, "%05d", ldl.score);
  DrawText(scoreText, scorePos, score, isPlayer);
  if (ldl.useCustomColors && glimmetColorSwap) {
    glimmetColorSwap->SetToCustomMaterial();
    glimmetColorSwap->SetShellColor(ldl.shellColor);
    glimmetColorSwap->SetBodyColor(ldl.bodyColor);
  }
}

void LeaderboardRow::DrawText(Object* parent, Vec3 position, const std::string& text,
                              bool isPlayer) {
  if (!parent) return;
  CharLoader* loader = CharLoader::instance.get();
  if (!loader) return;
  std::u16string chars;
  AppendUtf16(text, chars);
  Vec3 at = position;
  for (const char16_t chr : chars) {
    Character* c = loader->GetChar(chr, parent, at);
    if (!c) return;
    charactersInUse.push_back(c);
    if (isPlayer) c->SetColor(playerHighlightColor);
    // 100 pixels make one unit: a character 7 pixels wide moves the next one by 0.07.
    at.x += static_cast<float>(c->pixelWidth) / 100.0f;
  }
}

}  // namespace qm
