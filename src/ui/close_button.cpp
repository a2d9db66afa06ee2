/*
 * Places a close button in its corner and, through OnCloseButton, swaps one menu for another.
 * SetupCloseButton has to name both menus before the button is used, and ShowCloseButton activates
 * the object and then positions it. A click itself only raises onClick, so the swap depends on
 * what is bound to that event.
 */
#include "ui/close_button.h"

#include "audio/sounds.h"
#include "platform/input/input.h"
#include "ui/menu_ui.h"

namespace qm {

CloseButton::CloseButton() {
  BindMethod("OnCloseButton", [this] { OnCloseButton(); });
}

void CloseButton::onCreate() {
  FindCamera();
  sr = object().GetComponent<SpriteRenderer>();
}

void CloseButton::FindCamera() {
  if (Camera* main = Camera::main(engine())) {
    cam = main->object().GetComponent<PixelPerfectCamera>();
  }
}

void CloseButton::SetupCloseButton(MenuUI* currentOpenMenu, MenuUI* previousMenu) {
  currentMenu = currentOpenMenu;
  menuToGoBackTo = previousMenu;
}

void CloseButton::ShowCloseButton() {
  object().SetActive(true);
  // The corner is worked out anew on each showing, so a changed view or layout rectangle is taken
  // into account.
  CalcScreenPos();
}

void CloseButton::HideCloseButton() { object().SetActive(false); }

void CloseButton::CalcScreenPos() {
  if (!cam) FindCamera();  // a camera made after this button
  if (!cam || !sr || !sr->sprite()) {
    Log::Warning("ui", "CloseButton '" + object().name() +
                           "' cannot find its corner: no pixel-perfect main camera or no sprite");
    return;
  }
  const Sprite& s = *sr->sprite();
  const Vec3 p = transform().localPosition();
  // The top-right corner of the view, or of the rectangle the button is laid out in (the safe
  // area), from its parent's centre.
  float right = static_cast<float>(cam->refResolutionX()) * 0.01f * 0.5f;
  float top = static_cast<float>(cam->refResolutionY()) * 0.01f * 0.5f;
  const Object* parent = object().parent();
  if (const LayoutRect* area = parent ? parent->GetComponent<LayoutRect>() : nullptr) {
    const ViewRect r = area->rect();
    right = r.x + r.width;
    top = r.y + r.height;
  }
  // Half the sprite's size is taken off so that a centred sprite ends at the corner. With a 320 by
  // 180 view, no layout rectangle, no padding and a 16 by 16 sprite, x is 1.6 - 0.08 = 1.52 and y
  // is 0.9 - 0.08 = 0.82.
  transform().SetLocalPosition({padding.horizontal + right - static_cast<float>(s.width) * 0.005f,
                                padding.vertical + top - static_cast<float>(s.height) * 0.005f,
                                p.z});
}

// An unset sprite leaves the current one: the button never turns invisible.
void CloseButton::onPointerDown(const PointerEvent&) {
  if (sr && pressedSprite) sr->SetSprite(pressedSprite);
}

void CloseButton::onPointerUp(const PointerEvent&) {
  if (sr && buttonSprite) sr->SetSprite(buttonSprite);
}

void CloseButton::onPointerClick(const PointerEvent&) { onClick.Raise(); }

void CloseButton::OnCloseButton() {
  PlaySound("MenuClick");
  // A missing current menu is logged but does not stop the way back to the other one.
  if (!currentMenu) {
    Log::Error("ui", "currentMenu cannot be null");
  } else {
    currentMenu->CloseMenu();
  }
  if (!menuToGoBackTo) {
    Log::Error("ui", "menuToGoBackTo cannot be null");
    return;
  }
  menuToGoBackTo->OpenMenu(true);
}

}  // namespace qm
