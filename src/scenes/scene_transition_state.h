// The state of a scene transition: of the manager, of each sweep shape and of each panel.
#pragma once

namespace qm {

enum class SceneTransitionState : int {
  Startup = 0,
  Idle = 1,
  Loading = 2,    // opening: the new scene is revealed
  Unloading = 3,  // closing: the old scene is covered
};

}  // namespace qm
