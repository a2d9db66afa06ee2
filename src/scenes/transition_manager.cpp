/*
 * Runs a scene's opening and closing as a small state machine. At start it measures the grid,
 * fills it with panels and, after a short delay, begins the opening; a closing begins when
 * TransitionPanelFlipUnload is called. Either way one randomly picked sweep sets the panels
 * turning, and when that sweep ends it raises CheckPanelsIdle. From then on onFrame waits until
 * the panels are at rest, then finishes by hiding the grid or by starting the loader's LoadScene.
 * transitionState decides which of the two, so it is set before the sweep starts.
 */
#include "scenes/transition_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "scenes/level_loader.h"
#include "scenes/transition_trigger.h"
#include "scenes/transition_turn_panel.h"

namespace qm {
namespace {

// The panels stay hidden this long after the scene starts, so new panels can settle closed.
constexpr float kOpeningDelay = 0.05f;  // seconds
// Without a pixel-perfect camera the grid falls back to the game's reference height.
constexpr int kFallbackReferenceHeight = 180;  // game pixels

}  // namespace

TransitionManager::TransitionManager() {
  BindMethod("TransitionPanelFlipLoad", [this] { TransitionPanelFlipLoad(); });
  BindMethod("TransitionPanelFlipUnload", [this] { TransitionPanelFlipUnload(); });
}

void TransitionManager::onCreate() {
  if (!instance.Claim(*this)) return;
}

void TransitionManager::onStart() { StartRoutine(SceneStart()); }

Routine TransitionManager::SceneStart() {
  Camera* mainCamera = Camera::main(engine());
  cam = mainCamera ? mainCamera->object().GetComponent<PixelPerfectCamera>() : nullptr;
  if (!cam)
    Log::Warning("scenes", "TransitionManager: the main camera has no pixel-perfect camera");
  // The order matters: CalcPanels reads cam, and CreatePanels needs the sizes and column count
  // that CalcPanels leaves behind.
  CalcPanels();
  CreatePanels();
  DisableAllTriggers();
  co_await WaitForSeconds{kOpeningDelay};
  TransitionPanelFlipLoad();
}

void TransitionManager::onFrame() {
  // Idle panels alone prove nothing, since they are also at rest before the sweep reaches them;
  // the flag says the sweep is over. TransitionFinished must see the old transitionState, so Idle
  // is written last, and DisableAllTriggers lowers the flag so that this runs once per transition.
  if (!CheckPanelsIdle || !AllPanelsIdle()) return;
  TransitionFinished();
  DisableAllTriggers();
  transitionState = SceneTransitionState::Idle;
}

bool TransitionManager::AllPanelsIdle() const {
  // A missing pool counts as idle, so a scene without panels can still finish its transition.
  if (!panelPool) return true;
  for (const Object* child : panelPool->object().children()) {
    const TransitionTurnPanel* panel = child->GetComponent<TransitionTurnPanel>();
    if (panel && panel->sceneState != SceneTransitionState::Idle) return false;
  }
  return true;
}

void TransitionManager::SetUpscale() {
  if (cam) cam->SetUpscaleRT(true);
}

void TransitionManager::TransitionPanelFlipLoad() {
  SetUpscale();
  transitionState = SceneTransitionState::Loading;
  if (panelPool) panelPool->object().SetActive(true);
  StartSweep(SceneTransitionState::Loading);
}

void TransitionManager::TransitionPanelFlipUnload() {
  SetUpscale();
  transitionState = SceneTransitionState::Unloading;
  StartSweep(SceneTransitionState::Unloading);
  // The last opening switched the grid off, so it has to come back before its panels can be seen
  // or turned.
  if (panelPool) panelPool->object().SetActive(true);
}

void TransitionManager::StartSweep(SceneTransitionState state) {
  if (transitions.empty()) {
    // Without a sweep no panel turns; end at once so the scene is not held forever.
    Log::Warning("scenes", "TransitionManager: no transition triggers in the scene");
    CheckPanelsIdle = true;
    return;
  }
  const int i = engine().random().Range(0, static_cast<int>(transitions.size()));
  transitions[static_cast<size_t>(i)]->TriggerStart(state);
}

void TransitionManager::TransitionFinished() {
  if (transitionState == SceneTransitionState::Unloading) {
    if (LevelLoader* loader = LevelLoader::instance.get()) {
      StartRoutine(loader->LoadScene());
    } else {
      Log::Warning("scenes", "TransitionManager: no LevelLoader in the scene");
    }
    return;
  }
  if (panelPool) panelPool->object().SetActive(false);
}

void TransitionManager::DisableAllTriggers() {
  for (TransitionTrigger* trigger : transitions) {
    if (trigger) trigger->object().SetActive(false);
  }
  CheckPanelsIdle = false;
}

void TransitionManager::CalcPanels() {
  int screenWidth = 0;
  int screenHeight = 0;
  if (const Renderer* renderer = engine().GetService<Renderer>()) {
    screenWidth = renderer->screenWidth();
    screenHeight = renderer->screenHeight();
  }
  const int referenceHeight = cam ? cam->refResolutionY() : kFallbackReferenceHeight;
  pixelRatio = cam ? static_cast<float>(cam->pixelRatio()) : 1.0f;
  if (panelsVertical < 1) {
    Log::Warning("scenes", "TransitionManager: panelsVertical below 1, using 1");
    panelsVertical = 1;
  }
  // A screen lower than the reference height still gets one whole zoom step, as the camera does.
  const int zoom = std::max(1, screenHeight / referenceHeight);
  // On a 1920 x 1080 screen with a reference height of 180, zoom is 6 and 8 rows give panels of
  // 1080 / 8 = 135 pixels; floor(1920 / 135) keeps 14 whole columns. With a pixel ratio of 6,
  // screenSize becomes 315 x 180 game pixels.
  panelSize.y = static_cast<float>(referenceHeight * zoom) / static_cast<float>(panelsVertical);
  panelsHorizontal = static_cast<int>(std::floor(static_cast<float>(screenWidth) / panelSize.y));
  panelSize.x = panelSize.y;
  screenSize = {static_cast<float>(panelsHorizontal) * panelSize.y / pixelRatio,
                static_cast<float>(panelsVertical) * panelSize.y / pixelRatio};
}

// Centres the grid on the origin and turns game pixels into world units, 100 to a unit. With a
// screenSize of 315 x 180, panel (0, 0) lands at (-1.575, -0.9).
Vec3 TransitionManager::GetPanelPosition(int x, int y) const {
  return {(panelSize.x * static_cast<float>(x) / pixelRatio - screenSize.x * 0.5f) * 0.01f,
          (panelSize.y * static_cast<float>(y) / pixelRatio - screenSize.y * 0.5f) * 0.01f, 1};
}

Color TransitionManager::ColorPicker(int x, int y) const {
  return (x + y) % 2 == 0 ? color1 : color2;
}

void TransitionManager::CreatePanels() {
  if (!panelPool) {
    Log::Error("scenes", "TransitionManager: no panel pool");
    return;
  }
  const Vec3 scale{panelSize.x / pixelRatio, panelSize.y / pixelRatio, 1};
  for (int x = 0; x < panelsHorizontal; ++x) {
    for (int y = 0; y < panelsVertical; ++y) {
      Object& panel = panelPool->GetObject();
      panel.transform().SetLocalPosition(GetPanelPosition(x, y));
      panel.transform().SetLocalScale(scale);
      if (SpriteRenderer* sprite = panel.GetComponentInChildren<SpriteRenderer>(true)) {
        sprite->SetColor(ColorPicker(x, y));
      }
    }
  }
}

}  // namespace qm
