#include "content/start_scene.h"

#include <string>

#include "content/layer_matrix.h"
#include "content/layers.h"
#include "content/scenes.h"
#include "content/survivors.h"
#include "content/transition.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/account_check.h"
#include "ui/pixel_text.h"

namespace qm::content {
namespace {

// AccountCheck: three lines of text in the middle of the view.
constexpr int kLoadingLines = 3;
constexpr float kFirstLineY = 0.12f;  // units above the view's centre
constexpr float kLineStep = 0.12f;    // units between lines
// The narrowest view the game supports is 4:3, 240 game pixels wide: a line keeps 8 free.
constexpr int maxLinePixels = 240 - 2 * 8;
constexpr Color kBackground{0x19 / 255.0f, 0x3C / 255.0f, 0x3E / 255.0f};  // darkest-teal

}  // namespace

void BuildStartScene(Engine& engine) {
  Engine::Batch batch(engine);
  // The check comes first, so its login goes out ahead of the back-end client's.
  AccountCheck& check = engine.CreateObject("AccountCheck").AddComponent<AccountCheck>();
  check.maxLinePixels = maxLinePixels;
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());

  Object& camera = BuildMenuCamera(engine, kBackground);

  for (int i = 0; i < kLoadingLines; ++i) {
    Object& line = engine.CreateObject("LoadingText" + std::to_string(i), &camera);
    line.transform().SetLocalPosition({0, kFirstLineY - kLineStep * static_cast<float>(i), 10});
    PixelText& text = line.AddComponent<PixelText>();
    text.centerText = true;
    check.loadingText.emplace_back(&text);
  }
}

}  // namespace qm::content
