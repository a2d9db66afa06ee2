/*
 * Takes a button from its dead time to accepted clicks. onEnable greys it and schedules
 * ActivateButtons, onStart sizes the background to the label, and the pointer handlers act only
 * while interactable is set. Window events arrive through ToggleInteractable, which changes the
 * flag and the tint together.
 */
#include "ui/button.h"

#include "audio/sounds.h"
#include "ui/ui_manager.h"

namespace qm {

Button::Button() {
  BindMethod("ActivateButtons", [this] { ActivateButtons(); });
}

void Button::onCreate() {
  currentButtonColor = normalColor;
  sr = object().GetComponent<SpriteRenderer>();
}

void Button::onEnable() {
  interactable = false;
  // While the game is paused its time stands still: a dead time would never end.
  const float delay = engine().paused() ? 0.0f : buttonActiveDelay;
  buttonsActiveTime = engine().time() + delay;
  currentButtonColor = disabledColor;
  SetButtonColor();
  Invoke("ActivateButtons", delay);
  ListenToWindows();
}

void Button::ListenToWindows() {
  // onEnable and onStart both come here; the active() check keeps the second call from replacing a
  // live subscription.
  if (UIManager::instance && !windowOpenListener_.active()) {
    windowOpenListener_ =
        UIManager::instance->OnWindowOpen.Subscribe([this](bool b) { ToggleInteractable(b); });
  }
}

void Button::onStart() {
  if (!text) {
    Object* parent = object().parent();
    text = parent ? parent->GetComponentInParent<SpriteRenderer>() : nullptr;
  }
  if (sr) {
    if (text && text->sprite()) {
      const float width = PixelsToWorld(static_cast<float>(text->sprite()->width)) + padding;
      sr->SetSize({width, sr->size().y});
    } else {
      Log::Warning("ui", "Button '" + object().name() + "' has no label sprite to size to");
    }
    buttonSprite = sr->sprite();
  }
  // The label may have been found only just now, so the tint is applied again to reach it.
  ToggleInteractable(interactable);
  // A scene built with its buttons before its UI manager: they listen from their first frame.
  ListenToWindows();
}

void Button::onDisable() { windowOpenListener_.Reset(); }

void Button::ActivateButtons() {
  interactable = true;
  currentButtonColor = normalColor;
  SetButtonColor();
}

void Button::ToggleInteractable(bool b) {
  interactable = b;
  currentButtonColor = b ? normalColor : disabledColor;
  SetButtonColor();
}

void Button::onPointerDown(const PointerEvent&) {
  if (interactable && pressedSprite && sr) sr->SetSprite(pressedSprite);
}

void Button::onPointerUp(const PointerEvent&) {
  if (interactable && sr) sr->SetSprite(buttonSprite);
}

void Button::onPointerClick(const PointerEvent&) {
  // Both checks are needed: a window event can set interactable before the dead time is over, and
  // the time check still refuses the click.
  if (!interactable || ButtonsInactive()) return;
  PlaySound("MenuClick");
  onClick.Raise();
}

void Button::SetButtonColor() {
  if (sr) sr->SetColor(currentButtonColor);
  if (text) text->SetColor(currentButtonColor);
}

bool Button::ButtonsInactive() const { return engine().time() < buttonsActiveTime; }

}  // namespace qm
