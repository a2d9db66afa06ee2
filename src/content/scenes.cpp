#include "content/scenes.h"

#include "content/demo_scene.h"
#include "platform/core/core.h"

namespace qm::content {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kDemoScene, BuildDemoScene);
}

const char* FirstScene(const Engine& engine) {
  return engine.HasScene(kStartScene) ? kStartScene : kDemoScene;
}

}  // namespace qm::content
