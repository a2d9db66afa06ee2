// Touches during a run: every new touch requests a jump (and resumes a tutorial pause); a drag
// of the first finger past the threshold is a swipe. Also the in-game button handlers.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Player;
class Camera;

class MobileControl : public Component {
 public:
  Ref<Player> player;
  Vec2 startPos;                    // screen pixels where the gesture began
  float pixelDistToDetect = 0.25f;  // screen pixels; replaced before the first frame
  bool fingerDown = false;
  Camera* cam = nullptr;

  void UpdateSwipeSensitivity(float value);
  Vec2 CorrectScreenToWorldPoint(Vec2 position) const;
  void OnRestartButton();
  void OnMainMenuButton();
  void OnExitButton();

  // Whether the last frame's drag crossed the threshold (the swipe the teleport acts on).
  bool swipeDetected() const { return swipeDetected_; }

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

 private:
  bool swipeDetected_ = false;
};

}  // namespace qm
