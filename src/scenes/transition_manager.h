// Hides every scene change behind a grid of square panels in two alternating colours. It works
// the grid out from the screen and the pixel-perfect camera, makes the panels once from a pool,
// opens them shortly after the scene starts, closes them when the scene loader asks, notices
// when every panel has stopped and hands over to the loader.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "scenes/scene_transition_state.h"

namespace qm {

class ObjectPool;
class PixelPerfectCamera;
class TransitionTrigger;

class TransitionManager : public Component {
 public:
  PixelPerfectCamera* cam = nullptr;  // the main camera's, looked up before the first frame
  int panelsVertical = 8;             // scene-configured
  int panelsHorizontal = 0;
  Vec2 panelSize;                   // screen pixels, x = y
  Vec2 screenSize;                  // game pixels
  float pixelRatio = 1;             // screen pixels per game pixel
  Color color1;                     // panels whose column + row is even; scene-configured
  Color color2;                     // panels whose column + row is odd; scene-configured
  ObjectPool* panelPool = nullptr;  // scene-configured; makes its panels as its children
  std::vector<TransitionTrigger*> transitions;  // scene-configured
  bool CheckPanelsIdle = false;
  SceneTransitionState transitionState = SceneTransitionState::Startup;
  static inline Instance<TransitionManager> instance;

  TransitionManager();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // True until the first opening has finished, and again while panels open or close.
  bool TransitionRunning() const { return transitionState != SceneTransitionState::Idle; }
  void TransitionPanelFlipLoad();
  void TransitionPanelFlipUnload();
  void TransitionFinished();
  void DisableAllTriggers();

  void CalcPanels();
  void CreatePanels();
  Vec3 GetPanelPosition(int x, int y) const;
  Color ColorPicker(int x, int y) const;
  Vec2 GetScreenSize() const { return screenSize * 0.01f; }  // world units
  void TransitionTriggerFinished() { CheckPanelsIdle = true; }

 private:
  Routine SceneStart();
  void StartSweep(SceneTransitionState state);
  void SetUpscale();
  bool AllPanelsIdle() const;
};

}  // namespace qm
