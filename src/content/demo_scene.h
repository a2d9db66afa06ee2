// A small self-running scene of pooled, drifting objects and routines: it exercises the engine
// from the command line (and in soak runs) without any of the game's art or physics.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

void BuildDemoScene(Engine& engine);

}  // namespace qm::content
