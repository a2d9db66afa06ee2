// The pause screen of a run scene: the panel (a backdrop, "Paused", and the Continue, Restart
// and Main menu buttons, and Settings when the scene has a settings menu) and the resume
// countdown, under the main camera, hidden.
#pragma once

namespace qm {
class Engine;
class MenuUI;
class Object;
class PauseScreen;
}  // namespace qm

namespace qm::content {

PauseScreen& BuildPauseScreen(Engine& engine, Object& mainCamera, MenuUI* settings = nullptr);

}  // namespace qm::content
