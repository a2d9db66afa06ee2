#include "content/start_scene.h"

#include "content/layer_matrix.h"
#include "content/scenes.h"
#include "content/survivors.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace qm::content {
namespace {

// Goes on from the start scene once the survivors are made. The account check takes this
// place when the back-end client arrives.
class StartSceneExit : public Component {
 public:
  void onStart() override { engine().LoadScene(kMainMenuScene); }
};

}  // namespace

void BuildStartScene(Engine& engine) {
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());
  engine.CreateObject("Start").AddComponent<StartSceneExit>();
}

}  // namespace qm::content
