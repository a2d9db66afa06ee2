#include "run/level_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/view_point.h"
#include "screens/game_over.h"
#include "ui/pixel_camera.h"

namespace qm {

// Every tenth draw shifts the odds towards hard stages.
constexpr int kDrawsPerStep = 10;
constexpr float kEasyStep = 0.05f;
constexpr float kHardStep = 0.01f;
constexpr float kRangeFloor = 0.05f;

void LevelManager::SetCurLevelSpeed(float speed) {
  if (speed == curLevelSpeed) return;
  curLevelSpeed = speed;
  OnLevelSpeedChange.Raise(speed);
}

Object& LevelManager::MakeStage(const Template& recipe) {
  return engine().Instantiate(recipe, Vec3{0, 0, 0}, Quat::Identity(), m_TileGrid);
}

void LevelManager::onCreate() {
  if (!instance.Claim(*this)) return;
  struct Pool {
    const std::vector<Template>* templates;
    DifficultyLevel difficulty;
    std::vector<Object*>* free;
  };
  const Pool pools[] = {{&easyStagesTemplates, DifficultyLevel::Easy, &easyStages},
                        {&mediumStagesTemplates, DifficultyLevel::Medium, &mediumStages},
                        {&hardStagesTemplates, DifficultyLevel::Hard, &hardStages}};
  for (const Pool& pool : pools) {
    for (const Template& t : *pool.templates) {
      Object& stage = MakeStage(t);
      stage.SetActive(false);
      if (Stage* s = stage.GetComponent<Stage>()) {
        s->difficulty = pool.difficulty;
      } else {
        Log::Error("run", "LevelManager: stage " + t.name + " has no Stage");
      }
      pool.free->push_back(&stage);
    }
  }
  if (defaultStage.build) {
    _defaultStage = &MakeStage(defaultStage);
    // Left active at the origin it would lie over the start stages, and its trigger would
    // append a stage and then take out the one under the glimmet. It waits, inactive, until it
    // is handed out; placing it activates it.
    _defaultStage->SetActive(false);
  }
  // Enough room that placing stages never grows the list during a run.
  m_ActiveStages.reserve(64);
}

void LevelManager::onStart() {
  if (instance.get() != this) return;
  player = engine().FindObjectOfType<Player>();
  AddFirstStages();
  StartRoutine(LateStart());
}

void LevelManager::AddFirstStages() {
  if (!spareStartStages_.empty()) {
    for (Object* stage : spareStartStages_) AddStage(*stage);
    spareStartStages_.clear();
    return;
  }
  const bool first = !startStagesLaid_;
  startStagesLaid_ = true;
  for (const Template& t : startStages) AddStage(MakeStage(t));
  // The tutorial lays the start stages once more in play (its stage loader): that set is made
  // now, beside the first, so laying it places what exists instead of building maps in a frame.
  if (first && isTutorial) {
    for (const Template& t : startStages) {
      Object& spare = MakeStage(t);
      spare.SetActive(false);
      spareStartStages_.push_back(&spare);
    }
  }
}

void LevelManager::AddStage(Object& stage) {
  stage.transform().SetPosition({m_currentStageX, 0, 0});
  stage.SetActive(true);
  m_ActiveStages.push_back(&stage);
  ++stagesPlaced_;
  // The stage's width is that of its tile map.
  if (auto* tiles = stage.GetComponentInChildren<TilemapCollider2D>(true)) {
    m_currentStageX += static_cast<float>(tiles->width()) * tiles->cellSize();
  }
}

void LevelManager::RemoveStage(Object& stage) {
  const Stage* s = stage.GetComponent<Stage>();
  switch (s ? s->difficulty : DifficultyLevel::Flat) {
    case DifficultyLevel::Hard:
      hardStages.push_back(&stage);
      break;
    case DifficultyLevel::Medium:
      mediumStages.push_back(&stage);
      break;
    case DifficultyLevel::Easy:
      easyStages.push_back(&stage);
      break;
    case DifficultyLevel::Flat:
      break;
  }
  stage.SetActive(false);
  auto it = std::find(m_ActiveStages.begin(), m_ActiveStages.end(), &stage);
  if (it != m_ActiveStages.end()) m_ActiveStages.erase(it);
}

Object* LevelManager::GetRandomStage() {
  if (++m_StageCounter >= kDrawsPerStep) {
    m_EasyRange = std::max(m_EasyRange - kEasyStep, kRangeFloor);
    m_HardRange = std::max(m_HardRange - kHardStep, kRangeFloor);
    m_StageCounter = 0;
  }
  std::vector<Object*>* list = &mediumStages;
  switch (DifficultyForDraw(engine().random().Value())) {
    case DifficultyLevel::Hard:
      list = &hardStages;
      break;
    case DifficultyLevel::Easy:
      list = &easyStages;
      break;
    default:
      break;
  }
  if (list->empty()) {
    Log::Warning("run", "Failed to get a stage");
    return _defaultStage;
  }
  const int i = engine().random().Range(0, static_cast<int>(list->size()));
  Object* stage = (*list)[static_cast<size_t>(i)];
  list->erase(list->begin() + i);
  return stage;
}

DifficultyLevel LevelManager::DifficultyForDraw(float v) const {
  // The hard test comes first: once the hard range has fallen below the easy one, a draw
  // between them is hard.
  if (v > m_HardRange) return DifficultyLevel::Hard;
  if (v < m_EasyRange) return DifficultyLevel::Easy;
  return DifficultyLevel::Medium;
}

Routine LevelManager::LateStart() {
  co_await EndOfFrame{};
  Camera* main = Camera::main(engine());
  if (!main || !gameOverCollider) co_return;
  const PixelCamera* pixel = main->object().GetComponent<PixelCamera>();
  const Vec2 c =
      pixel ? pixel->CorrectScreenToWorldPoint({0, 0}) : CorrectScreenToWorldPoint(*main, {0, 0});
  gameOverCollider->SetSize(
      {std::fabs(c.x) + colliderPadding.horizontal, std::fabs(c.y) + colliderPadding.vertical});
}

void LevelManager::onTriggerEnter(Collider2D& other) {
  if (instance.get() != this) return;
  if (!other.CompareTag("StageTrigger")) return;
  if (Object* stage = GetRandomStage()) AddStage(*stage);
}

void LevelManager::onTriggerExit(Collider2D& other) {
  if (instance.get() != this) return;
  GameManager* game = GameManager::instance.get();
  if (!game || game->gameState() != GameState::Running) return;
  if (other.CompareTag("StageTrigger")) {
    // A scene built as it should always has a placed stage when a trigger can leave.
    if (!m_ActiveStages.empty()) RemoveStage(*m_ActiveStages.front());
  }
  if (other.CompareTag("Player")) {
    if (!game->isTutorial) {
      TriggerGameOver();
    } else if (Player* p = player.get()) {
      p->TutorialSave();  // back into the view at no cost
    }
  }
}

void LevelManager::TriggerGameOver() {
  if (GameManager* game = GameManager::instance.get()) game->FinishGame();
  // The touch screen (m_GameOverScreen), or the keyboard one after keyboard or pad play.
  ShowRunEndScreen(engine());
  if (gameOverCollider) gameOverCollider->SetEnabled(false);
}

}  // namespace qm
