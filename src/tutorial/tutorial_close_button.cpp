/*
 * Raises the start-up event from a routine, one frame after onStart.
 */
#include "tutorial/tutorial_close_button.h"

namespace qm {

void TutorialCloseButton::onStart() { StartRoutine(LateStart()); }

Routine TutorialCloseButton::LateStart() {
  co_await NextFrame{};
  onStartup.Raise();
}

}  // namespace qm
