// The back button of a menu: sits in the top-right corner of the pixel view and, when pressed,
// closes the current menu and opens the one to go back to.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MenuUI;

class CloseButton : public Component {
 public:
  struct ButtonPadding {
    float horizontal = 0;  // units
    float vertical = 0;    // units
  };

  Ref<MenuUI> menuToGoBackTo;
  Ref<MenuUI> currentMenu;
  ButtonPadding padding;  // offset from the corner position
  const Sprite* buttonSprite = nullptr;
  const Sprite* pressedSprite = nullptr;
  Event<> onClick;              // normally bound to OnCloseButton
  Ref<PixelPerfectCamera> cam;  // the main camera's, looked up on creation
  SpriteRenderer* sr = nullptr;

  CloseButton();

  void onCreate() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

  void SetupCloseButton(MenuUI* currentOpenMenu, MenuUI* previousMenu);
  void ShowCloseButton();
  void HideCloseButton();
  void OnCloseButton();

 private:
  void CalcScreenPos();
  void FindCamera();
};

}  // namespace qm
