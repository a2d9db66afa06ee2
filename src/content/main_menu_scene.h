// The "MainMenu" scene: the title logo and the main menu's buttons (Play, Leaderboards), with
// the no-connection notice, the panel transition and the scene loader.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

void BuildMainMenuScene(Engine& engine);

}  // namespace qm::content
