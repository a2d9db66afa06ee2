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

// How a screen leaves for another page (the settings from the main menu and the game-over
// screen): after `wait` seconds (its buttons hiding) `from` closes and `to` opens over it with
// its close button, returning to `from`. Closing `from` deactivates the object the routine runs
// on; the rest of that step still runs.
Routine OpenMenuAfter(float wait, Ref<MenuUI> from, Ref<MenuUI> to);

}  // namespace qm
