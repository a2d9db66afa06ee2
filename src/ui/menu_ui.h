// A menu: a panel object shown and hidden as a whole, which remembers the menu to go back to
// and hands it to its close button.
#pragma once

#include "platform/core/core.h"

namespace qm {

class CloseButton;

class MenuUI : public Component {
 public:
  Ref<CloseButton> closeButton;  // optional
  Ref<MenuUI> previousMenu;
  Event<> invokeUponOpen;
  Event<> invokeUponClose;

  // A close button is pointed at this menu and shown only when showCloseButton is true;
  // otherwise it is left as it is.
  void OpenMenu(bool showCloseButton);
  void OpenMenu(MenuUI* previousMenu, bool showCloseButton);
  void CloseMenu();
  void SetMenuToGetBackTo(MenuUI* previousMenu) { this->previousMenu = previousMenu; }
};

}  // namespace qm
