// The in-game HUD of a run scene: the five score digits, the power-bar highlight, the close
// button the tutorial shows and the tutorial's closing message window.
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class CloseButton;
class MessageBox;

class LevelUI : public Component {
 public:
  // Index 0 is the ones place, index 4 the ten-thousands place. Scene-configured.
  std::vector<Ref<SpriteRenderer>> ScoreDigits;
  std::vector<const Sprite*> Digits;  // index = digit value 0..9; scene-configured
  static inline Instance<LevelUI> instance;
  Ref<CloseButton> closeButton;  // shown only in the tutorial
  Object* powerbarHighlightAnimation = nullptr;
  Ref<MessageBox> tutorialMessageWindow;

  void onCreate() override;
  void onStart() override;

  // Every place is drawn, leading zeros included. Scores outside 0..99999 are refused.
  void UpdateScore(int score);
  void TogglePowerbarHighlight(bool turnOn);
  void ShowTutorialEndMessageBox();

  Routine LateStart();
};

}  // namespace qm
