// The "Start" scene: the first scene of the game. It makes the objects that live for the whole
// process and goes on to "MainMenu" directly, without a transition.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

void BuildStartScene(Engine& engine);

}  // namespace qm::content
