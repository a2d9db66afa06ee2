/*
 * Looks up the player at start; the two speed setters accept calls without effect.
 */
#include "tutorial/tutorial_manager.h"

#include "player/player.h"

namespace qm {

void TutorialManager::onStart() { player = engine().FindObjectOfType<Player>(); }

void TutorialManager::SetMoveSpeed(float /*speed*/) {}

void TutorialManager::SetNormalMoveSpeed() {}

}  // namespace qm
