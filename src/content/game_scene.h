// The "Game" scene: the view with the level manager's zone and the camera, the tile grid with
// the stages, the glimmet, the touch controls, the countdown, the HUD and the points popups.
#pragma once

#include <optional>
#include <string>

#include "run/autoplay.h"

namespace qm {
class Engine;
}

namespace qm::content {

void BuildGameScene(Engine& engine);

// The autoplay controller's settings for the game's stages (its ground layers and timing).
// usePower: it also teleports and rides hyper speed (the program's --autoplay); without, it
// only jumps (the stage checks and the scene tests of the run itself).
AutoplayDef GameAutoplayDef(uint64_t seed, bool usePower = false);

// What `--summary` reports of a run; nullopt when the scene holds no run.
struct GameSummary {
  std::string gameState;
  int score = 0;
  int highscore = 0;
  float distance = 0;  // the glimmet's x, world units
  int stagesPlaced = 0;
  int dropsCollected = 0;
  int powerLevel = 0;   // the glimmet's power units at the end
  int teleports = 0;    // teleports started
  int hyperSpeeds = 0;  // hyper speeds ridden
};
std::optional<GameSummary> ReadGameSummary(const Engine& engine);

}  // namespace qm::content
