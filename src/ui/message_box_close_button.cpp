#include "ui/message_box_close_button.h"

#include "audio/sounds.h"

namespace qm {

void MessageBoxCloseButton::onCreate() { FindParts(); }

void MessageBoxCloseButton::FindParts() {
  if (partsFound_) return;
  partsFound_ = true;
  sr = object().GetComponent<SpriteRenderer>();
  if (buttonBackground && buttonBackground->sprite()) {
    const Sprite& s = *buttonBackground->sprite();
    buttonBackgroundSize = {static_cast<float>(s.width), static_cast<float>(s.height)};
  }
}

void MessageBoxCloseButton::ShowCloseButton(Vec2 windowSize) {
  // A close button hidden since the scene was built is shown before its own creation ran.
  FindParts();
  if (buttonBackground && sr) {
    // A pixel count added to a width in units: visible only if the background is sliced,
    // which the scene data decides.
    buttonBackground->SetSize({sr->size().x + buttonBackgroundSize.x, buttonBackground->size().y});
  }
  if (spriteMask) {
    Transform& mask = spriteMask->transform();
    mask.SetLocalScale({buttonBackgroundSize.x, buttonBackgroundSize.y, 0});
    mask.SetLocalPosition({-buttonBackgroundSize.x / 200.0f, -buttonBackgroundSize.y / 200.0f,
                           mask.localPosition().z});
  }
  transform().SetLocalPosition(
      {0.5f * windowSize.x + padding.horizontal, 0.5f * windowSize.y + padding.vertical, 0});
  object().SetActive(true);
}

void MessageBoxCloseButton::HideCloseButton() { object().SetActive(false); }

// An unset sprite leaves the current one: the button never turns invisible.
void MessageBoxCloseButton::onPointerDown(const PointerEvent&) {
  if (sr && pressedSprite) sr->SetSprite(pressedSprite);
}

void MessageBoxCloseButton::onPointerUp(const PointerEvent&) {
  if (sr && buttonSprite) sr->SetSprite(buttonSprite);
}

void MessageBoxCloseButton::onPointerClick(const PointerEvent&) {
  PlaySound("MenuClick");
  onClick.Raise();
}

}  // namespace qm
