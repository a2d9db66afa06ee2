/*
 * Switches a panel's object on or off first and raises the matching event afterwards, so listeners
 * run with the new state in place.
 */
#include "ui/menu_ui.h"

#include "ui/close_button.h"

namespace qm {

void MenuUI::OpenMenu(bool showCloseButton) {
  object().SetActive(true);
  invokeUponOpen.Raise();
  if (closeButton && showCloseButton) {
    closeButton->SetupCloseButton(this, previousMenu.get());
    closeButton->ShowCloseButton();
  }
}

Routine OpenMenuAfter(float wait, Ref<MenuUI> from, Ref<MenuUI> to) {
  co_await WaitForSeconds{wait};
  if (from) from->CloseMenu();
  if (to) to->OpenMenu(from.get(), true);
}

void MenuUI::OpenMenu(MenuUI* previous, bool showCloseButton) {
  // Stored first, because the other overload passes it to the close button.
  previousMenu = previous;
  OpenMenu(showCloseButton);
}

void MenuUI::CloseMenu() {
  object().SetActive(false);
  invokeUponClose.Raise();
}

}  // namespace qm
