// The desktop's frame loop: a plain loop on the main thread.
#include "platform/core/main_loop.h"

namespace qm {

void RunMainLoop(MainLoopDef def) {
  while (def.frame()) {
  }
  if (def.done) def.done();
}

bool MainLoopPacedByDisplay() { return false; }

}  // namespace qm
