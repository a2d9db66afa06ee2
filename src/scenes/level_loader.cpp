/*
 * Remembers the name of the wanted scene and hands over to the transition manager, or loads the
 * scene directly when there is none. The name is shared state: the LoadScene routine reads it only
 * after its wait, so a request made meanwhile replaces the earlier one.
 */
#include "scenes/level_loader.h"

#include <string>

#include "scenes/transition_manager.h"

namespace qm {

void LevelLoader::onCreate() {
  if (!instance.Claim(*this)) return;
}

void LevelLoader::LoadLevel(std::string_view name) {
  levelName = name;
  if (TransitionManager* manager = TransitionManager::instance.get()) {
    manager->TransitionPanelFlipUnload();
    return;
  }
  // A scene without panels still has to go somewhere.
  Log::Warning("scenes", "LevelLoader: no TransitionManager in the scene, loading " + levelName +
                             " without a transition");
  engine().LoadScene(levelName);
}

// Without a manager the delay is dropped and the scene loads at once.
void LevelLoader::LoadLevel(std::string_view name, float delay) {
  levelName = name;
  if (TransitionManager* manager = TransitionManager::instance.get()) {
    manager->Invoke("TransitionPanelFlipUnload", delay);
    return;
  }
  Log::Warning("scenes", "LevelLoader: no TransitionManager in the scene, loading " + levelName +
                             " without a transition");
  engine().LoadScene(levelName);
}

Routine LevelLoader::LoadScene() {
  // This runs on the transition manager's object; the loader is read again after the wait.
  Ref<LevelLoader> self(this);
  // The engine is fetched before the wait, since this loader may be gone when the routine resumes.
  Engine& e = engine();
  co_await WaitForSeconds{transitionTime};
  if (!self) co_return;
  e.LoadScene(self->levelName);
}

void LevelLoader::LoadScene(std::string_view name) {
  levelName = name;
  if (TransitionManager* manager = TransitionManager::instance.get()) {
    manager->TransitionPanelFlipUnload();
  }
  engine().LoadScene(levelName);
}

}  // namespace qm
