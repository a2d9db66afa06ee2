#include "ui/ui_manager.h"

namespace qm {

void UIManager::onCreate() {
  if (instance && instance.get() != this) {
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
}

void UIManager::WindowOpened() { OnWindowOpen.Raise(false); }

Routine UIManager::WindowClosed() {
  OnWindowOpen.Raise(true);
  co_await NextFrame{};
}

}  // namespace qm
