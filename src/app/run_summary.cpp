/*
 * Copies a run's figures out of the live game manager, level manager and player into a plain
 * GameSummary. The game manager is required; without a level manager or a player, their figures
 * stay at zero.
 */
#include "app/run_summary.h"

#include "content/tutorial_scene.h"
#include "platform/core/core.h"
#include "player/player.h"
#include "run/game_manager.h"
#include "run/level_manager.h"

namespace qm::app {

std::optional<GameSummary> ReadGameSummary(const Engine& engine) {
  const GameManager* game = GameManager::instance.get();
  if (!game) return std::nullopt;
  GameSummary s;
  s.gameState = GameStateName(game->gameState());
  s.score = game->score;
  s.highscore = game->highscore;
  s.dropsCollected = game->dropsCollected();
  if (const LevelManager* level = LevelManager::instance.get())
    s.stagesPlaced = level->stagesPlaced();
  if (const Player* p = engine.FindObjectOfType<Player>(true)) {
    s.distance = p->transform().position().x;
    s.powerLevel = p->m_PowerLevel;
    s.teleports = p->teleports();
    s.hyperSpeeds = p->hyperSpeeds();
  }
  // Outside the tutorial the map stays empty, which is not the same as steps counted zero times.
  if (game->isTutorial) s.tutorialZonesFired = content::TutorialZonesFired(engine);
  return s;
}

}  // namespace qm::app
