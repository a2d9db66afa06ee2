// Buttons worked from the keyboard or a gamepad: the arrows (WASD, the d-pad, the left stick)
// move a frame from one pressable button to the nearest one in that direction, Enter (pad A)
// presses it as a click would, Escape (pad B) goes back: it closes an open message box or
// presses the menu's close button. While a message box is open only its own buttons count.
// The frame shows after keyboard or pad input and hides when touch or mouse is used again.
// One lives with the surviving objects and serves every scene.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class SpriteRenderer;

class KeyNavigation : public Component {
 public:
  static inline Instance<KeyNavigation> instance;

  void onCreate() override;
  void onLateFrame() override;

  // The object the frame is on (null when none).
  Object* selected() const;
  // Chooses a target now (tests; a screen that wants its own first button).
  void Select(Object* target);

 private:
  void CollectTargets();
  void Move(Vec2 direction);
  void Press(Object* target);
  void Back();
  void PlaceFrame();

  Object* selected_ = nullptr;
  std::weak_ptr<const char> selectedLife_;
  std::vector<Object*> targets_;
  bool modal_ = false;          // the targets are an open message box's
  Object* boxClose_ = nullptr;  // that box's close button, or a menu's
  SpriteRenderer* frame_ = nullptr;
};

}  // namespace qm
