/*
 * Tells the listeners of one event when modal windows open and close.
 */
#include "ui/ui_manager.h"

namespace qm {

void UIManager::onCreate() {
  if (!instance.Claim(*this)) return;
}

void UIManager::WindowOpened() { OnWindowOpen.Raise(false); }

Routine UIManager::WindowClosed() {
  OnWindowOpen.Raise(true);
  co_await NextFrame{};
}

}  // namespace qm
