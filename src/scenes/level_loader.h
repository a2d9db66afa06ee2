// The scene loader: every scene change the player starts goes through it, so the panels close
// before the next scene loads. One per scene; it does not survive a scene load.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/core.h"

namespace qm {

class LevelLoader : public Component {
 public:
  float transitionTime = 1;  // seconds between the panels closing and the load
  static inline Instance<LevelLoader> instance;
  std::string levelName;  // the scene to load next; the last request wins

  void onCreate() override;

  // Remembers the name and starts closing the panels now.
  void LoadLevel(std::string_view name);
  // Remembers the name and closes the panels after delay seconds. The delayed call belongs to
  // the transition manager, so it fires even when the caller's object goes inactive meanwhile.
  void LoadLevel(std::string_view name, float delay);
  // Started on the transition manager's object once every panel has closed.
  Routine LoadScene();
  // Closes the panels and loads in the same step, without waiting for them.
  void LoadScene(std::string_view name);
};

}  // namespace qm
