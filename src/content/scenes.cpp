/*
 * Ties each scene name to the function that builds it, and answers questions about the registered
 * names from an engine's own table.
 */
#include "content/scenes.h"

#include "content/art_sheet_scene.h"
#include "content/colours_scene.h"
#include "content/demo_scene.h"
#include "content/eula_scene.h"
#include "content/game_scene.h"
#include "content/main_menu_scene.h"
#include "content/start_scene.h"
#include "content/tutorial_scene.h"
#include "platform/core/core.h"

namespace qm::content {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartScene, BuildStartScene);
  engine.RegisterScene(kEulaScene, BuildEulaScene);
  engine.RegisterScene(kMainMenuScene, BuildMainMenuScene);
  engine.RegisterScene(kGameScene, BuildGameScene);
  engine.RegisterScene(kTutorialScene, BuildTutorialScene);
  engine.RegisterScene(kDemoScene, BuildDemoScene);
  engine.RegisterScene(kArtSheetScene, BuildArtSheetScene);
  engine.RegisterScene(kColoursScene, BuildColoursScene);
}

// Registers into an engine of its own, so no running game is needed and none is changed. A name
// that is not registered is left out, and the separator goes in only once the list has an entry.
std::string SceneList() {
  Engine probe;
  RegisterScenes(probe);
  std::string list;
  for (const char* name : {kStartScene, kEulaScene, kMainMenuScene, kGameScene, kTutorialScene,
                           kArtSheetScene, kDemoScene}) {
    if (!probe.HasScene(name)) continue;
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// Falls back to the demo scene without checking that it is registered.
const char* FirstScene(const Engine& engine) {
  return engine.HasScene(kStartScene) ? kStartScene : kDemoScene;
}

}  // namespace qm::content
