// A labelled sprite button: its sliced background stretches to fit the label sprite; grey and
// deaf for a dead time after it is shown, and switched off while a message window is open.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class Button : public Component {
 public:
  Event<> onClick;  // raised by an accepted click
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color disabledColor{0.5f, 0.5f, 0.5f, 0.5f};
  Color currentButtonColor;               // the colour last applied
  float padding = 0;                      // units added to the label's width
  Ref<SpriteRenderer> text;               // the label; found on the parent if unset
  SpriteRenderer* sr = nullptr;           // own background, sliced
  const Sprite* buttonSprite = nullptr;   // taken from sr before the first frame
  const Sprite* pressedSprite = nullptr;  // optional
  float buttonActiveDelay = 0;            // seconds of dead time after enabling
  float buttonsActiveTime = 0;            // game time from which clicks count

  Button();

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onDisable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

  // Also the listener on the UI manager's window-open event.
  void ToggleInteractable(bool interactable);

 private:
  void ActivateButtons();
  void SetButtonColor();
  bool ButtonsInactive() const;
  void ListenToWindows();

  Subscription windowOpenListener_;
};

}  // namespace qm
