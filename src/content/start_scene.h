// The "Start" scene: the first scene of the game. It makes the objects that live for the whole
// process and goes on directly, without a transition: to "EULA" while the licence is not yet
// accepted, else to "MainMenu".
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

void BuildStartScene(Engine& engine);

}  // namespace qm::content
