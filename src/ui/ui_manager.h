// The scene's one announcer of modal windows: every enabled Button listens to OnWindowOpen and
// switches itself off while a message box is open.
#pragma once

#include "platform/core/core.h"
#include "ui/window_open_event.h"

namespace qm {

class UIManager : public Component {
 public:
  WindowOpenEvent OnWindowOpen;
  static inline Instance<UIManager> instance;

  void onCreate() override;

  // Buttons become non-interactable.
  void WindowOpened();
  // Started by the window that closes, on itself. The buttons are re-enabled at once, before
  // the first wait, so a window that hides itself in the same step still restores them.
  Routine WindowClosed();
};

}  // namespace qm
