#include "content/scenes.h"

#include "content/art_sheet_scene.h"
#include "content/demo_scene.h"
#include "platform/core/core.h"

namespace qm::content {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kDemoScene, BuildDemoScene);
  engine.RegisterScene(kArtSheetScene, BuildArtSheetScene);
}

const char* FirstScene(const Engine& engine) {
  return engine.HasScene(kStartScene) ? kStartScene : kDemoScene;
}

}  // namespace qm::content
