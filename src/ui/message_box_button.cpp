/*
 * Fits a background, mask and collider to the label, and turns a click into a sound and an event.
 * The message box drives the layout: asking for the width also resizes the button, and the
 * position follows once the window's height is known.
 */
#include "ui/message_box_button.h"

#include "audio/sounds.h"

namespace qm {

void MessageBoxButton::onCreate() {
  sr = object().GetComponent<SpriteRenderer>();
  col2D = object().GetComponent<BoxCollider2D>();
  TakeBackgroundSizeIfUnset();
}

void MessageBoxButton::TakeBackgroundSizeIfUnset() {
  // Must run before SetButtonSize widens the background, or the label's width would be counted in
  // the extra size as well.
  if (buttonBackgroundSize.SqrLength() < 1e-10f && buttonBackground) {
    buttonBackgroundSize = buttonBackground->size();
  }
}

float MessageBoxButton::GetButtonSize() {
  TakeBackgroundSizeIfUnset();
  SetButtonSize();
  return buttonBackground ? buttonBackground->size().x : 0.0f;
}

void MessageBoxButton::SetButtonSize() {
  ChangeText();
  if (!buttonBackground || !sr) {
    Log::Warning("ui", "MessageBoxButton '" + object().name() + "' has no background or renderer");
    return;
  }
  const Vec2 drawn = buttonBackground->size();
  // A label 0.3 wide with 0.1 extra gives 0.4. The width comes from the label, not from the
  // current background, so repeated calls do not make it grow.
  buttonBackground->SetSize({sr->size().x + buttonBackgroundSize.x, drawn.y});
  const Vec2 background = buttonBackground->size();
  if (spriteMask) {
    Transform& mask = spriteMask->transform();
    mask.SetLocalScale({background.x * kPixelsPerWorldUnit, background.y * kPixelsPerWorldUnit, 0});
    const Vec3 p = mask.localPosition();
    mask.SetLocalPosition({-0.5f * background.x, p.y, p.z});
  }
}

// The pressable area is the label plus one font pixel on every side.
void MessageBoxButton::ChangeText() {
  if (sr) sr->SetSprite(buttonText);
  if (col2D && buttonText) {
    col2D->SetSize({PixelsToWorld(static_cast<float>(buttonText->width)) + 0.02f,
                    PixelsToWorld(static_cast<float>(buttonText->height)) + 0.02f});
  }
}

// The x of pos is ignored; each button keeps its own configured offset.
void MessageBoxButton::SetButtonPos(Vec3 pos) {
  transform().SetLocalPosition({xPosOffset, pos.y, pos.z});
}

void MessageBoxButton::onPointerClick(const PointerEvent&) {
  PlaySound("MenuClick");
  UponButtonClick.Raise();
}

}  // namespace qm
