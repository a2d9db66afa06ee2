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
class Animator;
class BoxCollider2D;
class CameraShake;
class CircleCollider2D;
class Crown;
class Engine;
class GameManager;
class HyperSpeedTimeBar;
class HyperSpeedUI;
class LevelManager;
class LevelUI;
class MobileControl;
class Object;
class ObjectPool;
class ParticleSystem;
class PixelCamera;
class PixelPerfectCamera;
class Player;
class PostProcessControl;
class PowerBar;
class Renderer;
class SpinningSlimeColors;
class SpriteRenderer;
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

// ---- The parts of a run scene, built by BuildRunScene in this order (the order in which
// objects and components are made is the order in which they take their turns each frame).
// The player's tests build the glimmet and what it drives with these same builders. A null
// renderer leaves the sprites empty.

// The view: a body moved by the level mover, carrying the camera and the zone; the effects that
// work on the whole picture; the background; and the tile grid the stages go under.
struct RunView {
  Object* view = nullptr;
  Object* camera = nullptr;
  Object* ui = nullptr;  // the safe area, under the camera: the HUD and the screens
  Object* grid = nullptr;
  PixelPerfectCamera* pixelPerfect = nullptr;
  PixelCamera* pixelCamera = nullptr;
  CameraShake* cameraShake = nullptr;
  PostProcessControl* postProcessControl = nullptr;
};
RunView BuildView(Engine& engine, const Renderer* renderer);

// The glimmet: body, colliders, ground sensor, sprite with outline, landing sound, crown, the
// trail pixels it lays and the slime it leaves.
struct Glimmet {
  Object* object = nullptr;
  CircleCollider2D* circle = nullptr;
  BoxCollider2D* box = nullptr;
  Animator* animator = nullptr;
  SpriteRenderer* sprite = nullptr;
  Crown* crown = nullptr;
  ObjectPool* trailParticles = nullptr;
  Object* trailStartPos = nullptr;
  SpinningSlimeColors* spinningSlime = nullptr;
};
Glimmet BuildGlimmet(Engine& engine, const Renderer* renderer);

// The teleport: a beam from start to target, sparkles while hidden, a burst at the end, and the
// pickup line that collects the drops on the way.
struct Teleport {
  ParticleSystem* line = nullptr;
  ParticleSystem* beam = nullptr;
  ParticleSystem* endBurst = nullptr;
  Object* pickupLine = nullptr;
};
Teleport BuildTeleport(Engine& engine, const Renderer* renderer, Object& glimmet);

// Under the view's camera: where collected drops fly (the power bar), and the hyper speed
// button with its time bars.
struct PowerUi {
  Object* powerBarObject = nullptr;
  PowerBar* powerBar = nullptr;
  HyperSpeedUI* hyperSpeedButton = nullptr;
  HyperSpeedTimeBar* hyperSpeedTimeBar = nullptr;
};
PowerUi BuildPowerUi(Engine& engine, const Renderer* renderer, const RunView& view);

// The Player on the glimmet, wired to everything it drives, with the run's tuning.
Player& AddPlayer(const RunView& view, const Glimmet& glimmet, const Teleport& teleport,
                  const PowerUi& powerUi);

}  // namespace qm::content
