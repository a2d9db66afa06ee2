// Beside each highscore text of the game-over screen: whether this scene's run beat that
// highscore, so the text keeps its highlight when the screen is shown again.
#pragma once

#include "platform/core/core.h"

namespace qm {

class LeaderboardScore : public Component {
 public:
  bool highscoreBeaten = false;  // once set, set for the life of the scene
};

}  // namespace qm
