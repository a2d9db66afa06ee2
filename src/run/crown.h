// The crown over the glimmet for a player holding a first place on a leaderboard.
#pragma once

#include <array>

#include "platform/core/core.h"

namespace qm {

struct Sprite;

class Crown : public Component {
 public:
  std::array<const Sprite*, 4> crowns{};  // by leaderboard type; scene-configured
  int TopCrown = -1;

  void HideCrown() { object().SetActive(false); }
  void ShowCrown();

  void onCreate() override;
  void onStart() override;
};

}  // namespace qm
