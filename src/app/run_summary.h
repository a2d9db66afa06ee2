// What `--summary` reads of a run scene: the run's figures through the managers' public state.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace qm {
class Engine;
}  // namespace qm

namespace qm::app {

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
  // The tutorial only: how often each step fired, by the step's name in the maps.
  std::map<std::string, int> tutorialZonesFired;
};
std::optional<GameSummary> ReadGameSummary(const Engine& engine);

}  // namespace qm::app
