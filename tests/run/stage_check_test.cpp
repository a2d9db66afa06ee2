// Every easy and medium stage must be crossable by jumping alone: the autoplay controller runs
// each one 20 times with different seeds and must cross it at least 19 times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "tests/support/game_run.h"

namespace qm {
namespace {

constexpr int kRuns = 20;
constexpr int kNeeded = 19;

// One seeded run of the Game scene whose level is the one stage under test, then flat ground.
bool CrossesStage(bool medium, size_t index, uint64_t seed, std::string* name) {
  test::GameRun run({.seed = seed, .autoplay = test::Autoplay::JumpingOnly});
  Engine& engine = run.engine;
  LevelManager* level = LevelManager::instance.get();
  const std::vector<Template>& pool =
      medium ? level->mediumStagesTemplates : level->easyStagesTemplates;
  if (index >= pool.size()) return false;
  *name = pool[index].name;
  level->startStages = {pool[index]};
  level->easyStages.clear();
  level->mediumStages.clear();
  level->hardStages.clear();
  const float stageEnd = -1.28f + 6.4f;  // at least 40 tiles: the stage's end lies beyond
  float end = stageEnd;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    run.Frames(1);
    if (frame == 0 && !level->m_ActiveStages.empty()) {
      if (auto* tiles =
              level->m_ActiveStages.front()->GetComponentInChildren<TilemapCollider2D>()) {
        end = -1.28f + static_cast<float>(tiles->width()) * tiles->cellSize();
      }
    }
    const GameManager* game = GameManager::instance.get();
    if (game->gameState() == GameState::Finished) return false;
    const Player* p = engine.FindObjectOfType<Player>();
    if (p && p->transform().position().x > end + 0.3f) return true;
  }
  return false;
}

TEST(StageCheck, EveryEasyAndMediumStageIsCrossedByJumping) {
  Log::SetEchoLevel(LogLevel::Error);
  std::vector<std::string> failing;
  for (bool medium : {false, true}) {
    for (size_t i = 0; i < 6; ++i) {
      int crossed = 0;
      std::string name;
      for (uint64_t seed = 1; seed <= kRuns; ++seed)
        crossed += CrossesStage(medium, i, seed, &name);
      if (crossed < kNeeded) failing.push_back(name + " (" + std::to_string(crossed) + "/20)");
    }
  }
  std::string list;
  for (const std::string& f : failing) list += " " + f;
  EXPECT_TRUE(failing.empty()) << "stages not crossed in 19 of 20 runs:" << list;
}

}  // namespace
}  // namespace qm
