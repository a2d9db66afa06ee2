// One row of the leaderboard window: rank, name, five-digit score and a small glimmet figure in
// the player's colours; the player's own rows in the highlight colour. The characters it takes
// from the pixel font go back when the row goes.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class Character;
class CustomColorSwap;
struct LeaderboardLine;

class LeaderboardRow : public Component {
 public:
  Object* rankText = nullptr;             // parent of the rank characters; scene-configured
  Object* nameText = nullptr;             // parent of the name characters
  Object* scoreText = nullptr;            // parent of the score characters
  Ref<CustomColorSwap> glimmetColorSwap;  // the figure; scene-configured
  std::vector<Character*> charactersInUse;
  float rowHeight = 0;  // units between rows; its sign sets the direction
  Color playerHighlightColor{1, 1, 1, 1};
  Vec3 rankPos;
  Vec3 namePos;
  Vec3 scorePos;

  void onDisable() override;
  // Gives every character back to the pixel-font pool.
  void ReturnCharacters();
  void SetRow(LeaderboardLine& ldl, int rowNumber, bool isPlayer);

 private:
  void DrawText(Object* parent, Vec3 position, const std::string& text, bool isPlayer);
};

}  // namespace qm
