// The endless level: stages laid edge to edge from free lists per difficulty, appended when a
// stage trigger enters the zone and taken out when one leaves it, the odds shifting towards
// hard stages; the zone is also the game-over zone. Holds the level speed and announces it.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "run/difficulty_level.h"

namespace qm {

class Player;
class GameOverMobile;

// The root component of every stage template.
class Stage : public Component {
 public:
  DifficultyLevel difficulty = DifficultyLevel::Flat;
};

// Markers the stage templates may put on their load and unload triggers.
class StageTriggerLoad : public Component {};
class StageTriggerUnload : public Component {};

using LevelSpeedChange = Event<float>;

class LevelManager : public Component {
 public:
  struct Padding {
    float horizontal = 0;
    float vertical = 0;
  };

  Template defaultStage;  // scene-configured
  Object* _defaultStage = nullptr;
  std::vector<Template> startStages;  // scene-configured
  std::vector<Object*> easyStages;
  std::vector<Object*> mediumStages;
  std::vector<Object*> hardStages;
  std::vector<Template> easyStagesTemplates;    // scene-configured
  std::vector<Template> mediumStagesTemplates;  // scene-configured
  std::vector<Template> hardStagesTemplates;    // scene-configured
  float m_EasyRange = 0;                        // scene-configured
  float m_HardRange = 0;                        // scene-configured
  Object* m_TileGrid = nullptr;                 // scene-configured
  float m_currentStageX = -1.28f;
  std::vector<Object*> m_ActiveStages;
  int m_StageCounter = 0;
  GameOverMobile* m_GameOverScreen = nullptr;  // scene-configured
  BoxCollider2D* gameOverCollider = nullptr;   // scene-configured
  Padding colliderPadding;                     // scene-configured
  Ref<Player> player;
  float curLevelSpeed = 0.8f;
  float defaultLevelSpeed = 0.8f;  // scene-configured
  bool isTutorial = false;
  LevelSpeedChange OnLevelSpeedChange;
  static inline Instance<LevelManager> instance;

  float CurLevelSpeed() const { return curLevelSpeed; }
  void SetCurLevelSpeed(float speed);
  void SetLevelSpeed(float targetSpeed) { SetCurLevelSpeed(targetSpeed); }
  void SetDefaultLevelSpeed() { SetCurLevelSpeed(defaultLevelSpeed); }

  void AddFirstStages();
  void AddStage(Object& stage);
  void RemoveStage(Object& stage);
  // Null only when the drawn list is empty and the scene has no default stage.
  Object* GetRandomStage();
  // The difficulty a draw v in [0, 1] picks with the current ranges.
  DifficultyLevel DifficultyForDraw(float v) const;
  void TriggerGameOver();
  Routine LateStart();

  // Stages placed so far (appended, start stages included), for the run summary.
  int stagesPlaced() const { return stagesPlaced_; }

  void onCreate() override;
  void onStart() override;
  void onTriggerEnter(Collider2D& other) override;
  void onTriggerExit(Collider2D& other) override;

 private:
  Object& MakeStage(const Template& recipe);
  int stagesPlaced_ = 0;
  bool startStagesLaid_ = false;
  std::vector<Object*> spareStartStages_;  // the tutorial's second set, made with the first
};

}  // namespace qm
