/*
 * Sets up a camera, a UIManager and the colours page, then adds a component whose start opens the
 * page. The page is built under the safe area made for the camera, and an empty menu is handed
 * over with it as the one to go to afterwards.
 */
#include "content/colours_scene.h"

#include "content/colours_page.h"
#include "content/safe_area.h"
#include "content/survivors.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "ui/menu_ui.h"
#include "ui/pixel_camera.h"
#include "ui/ui_manager.h"

namespace qm::content {
namespace {

constexpr Color kBackground{0x19 / 255.0f, 0x3C / 255.0f, 0x3E / 255.0f};  // darkest teal

// The scene's objects come alive when its builder returns: the page opens at start.
class OpenColoursPage : public Component {
 public:
  OpenColoursPage(MenuUI* page, MenuUI* left) : page_(page), left_(left) {}
  void onStart() override {
    if (page_) page_->OpenMenu(left_.get(), true);
  }

 private:
  Ref<MenuUI> page_;
  Ref<MenuUI> left_;
};

}  // namespace

void BuildColoursScene(Engine& engine) {
  EnsureSurvivors(engine);
  // Declared outside the block because both are needed after the batch has closed.
  MenuUI* done = nullptr;
  Object* camera = nullptr;
  {
    Engine::Batch batch(engine);
    camera = &engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform().SetLocalPosition({0, 0, -10});
    camera->AddComponent<Camera>(CameraDef{.backgroundColor = kBackground});
    camera->AddComponent<PixelPerfectCamera>();
    engine.CreateObject("UIManager").AddComponent<UIManager>();
    // Where leaving the page goes: nothing but the background.
    Object& left = engine.CreateObject("ColoursLeft", camera);
    done = &left.AddComponent<MenuUI>();
    // Inactive like the page itself, so neither menu is showing before OpenMenu runs.
    left.SetActive(false);
  }
  ColoursPage page = BuildColoursPage(engine, BuildSafeArea(engine, *camera));
  engine.CreateObject("OpenColoursPage").AddComponent<OpenColoursPage>(page.menu, done);
}

}  // namespace qm::content
