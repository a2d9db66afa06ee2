// The run scenes. "Game" and "Tutorial" share one run: the view with the level manager's zone
// and the camera, the tile grid with the stages, the glimmet with its teleport, the power bar
// and hyper speed button, the touch controls, the countdown, the HUD and the points popups. They
// differ only in the numbers of a RunSceneDef: which stages open the level, whether random stages
// follow, whether the run can be lost, and what a stage's tutorial steps become.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "run/stage_template.h"

namespace qm {
class Engine;
class Object;
class GameManager;
class LevelManager;
class LevelUI;
class MobileControl;
class Player;
}  // namespace qm

namespace qm::content {

// What sets one run scene apart from the other.
struct RunSceneDef {
  bool isTutorial = false;                   // on the game manager and the level manager
  const char* startStagesPrefix = "start_";  // the maps that open the level, in name order
  bool randomStages = true;                  // the easy, medium and hard lists and the default
  bool gameOverScreens = true;               // a run that can be lost shows them at its end
  StageStepHook addStep;                     // what a map's tutorial steps become; none = ignored
};

// The parts of a built run scene that a scene's own additions reach.
struct RunScene {
  Object* view = nullptr;
  Object* camera = nullptr;
  Player* player = nullptr;
  LevelManager* level = nullptr;
  GameManager* game = nullptr;
  MobileControl* mobileControl = nullptr;
  LevelUI* hud = nullptr;
};

RunScene BuildRunScene(Engine& engine, const RunSceneDef& def);
void BuildGameScene(Engine& engine);

}  // namespace qm::content
