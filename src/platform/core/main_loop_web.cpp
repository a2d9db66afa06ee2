// The browser's frame loop: emscripten calls one step per animation frame. An unpaced loop runs
// frames back to back for most of a display frame, so a seeded run finishes quickly while the
// page still draws and stays responsive.
#include <emscripten.h>

#include <memory>

#include "platform/core/main_loop.h"

namespace qm {
namespace {

constexpr double kUnpacedBudgetMs = 12.0;  // of a 16.7 ms display frame

struct LoopState {
  MainLoopDef def;
  bool finished = false;
};

void Step(void* arg) {
  auto* state = static_cast<LoopState*>(arg);
  if (state->finished) return;
  bool more = true;
  if (state->def.unpaced) {
    const double start = emscripten_get_now();
    do {
      more = state->def.frame();
    } while (more && emscripten_get_now() - start < kUnpacedBudgetMs);
  } else {
    more = state->def.frame();
  }
  if (more) return;
  state->finished = true;
  emscripten_cancel_main_loop();
  if (state->def.done) state->def.done();
  delete state;
}

}  // namespace

void RunMainLoop(MainLoopDef def) {
  // Lives until the last frame: the caller's stack is gone once this returns to the browser.
  auto* state = new LoopState{std::move(def)};
  emscripten_set_main_loop_arg(Step, state, 0, /*simulate_infinite_loop=*/0);
}

bool MainLoopPacedByDisplay() { return true; }

}  // namespace qm
