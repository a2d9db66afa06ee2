// The program's frame loop. On the desktop it calls `frame` until that returns false; in the
// browser the page's animation frames call it (the browser must get control back between
// frames), so RunMainLoop returns at once there and `done` runs after the last frame. Either
// way `done` runs exactly once, after the last frame.
//
//   RunMainLoop({.frame = [&] { return session.Frame(); }, .done = [&] { session.Finish(); }});
#pragma once

#include <functional>

namespace qm {

struct MainLoopDef {
  std::function<bool()> frame;  // one frame; false ends the loop
  std::function<void()> done;   // after the last frame
  // Frames that keep no clock (seeded headless runs) run back to back, as many as fit in a
  // display frame, rather than one per display frame.
  bool unpaced = false;
};

void RunMainLoop(MainLoopDef def);

// True where the display paces the loop (the browser's animation frames): a frame must never
// sleep to wait for its turn.
bool MainLoopPacedByDisplay();

}  // namespace qm
