// The scene loader and the panel transition of a scene that changes scenes. Every such scene
// builder calls BuildTransition once, after making its main camera: the panels hang under the
// camera so they cover the view wherever the camera moves.
#pragma once

namespace qm {
struct Color;
class Engine;
class Object;
class LevelLoader;
class TransitionManager;
}  // namespace qm

namespace qm::content {

// Rows of turning panels. A scene's PixelCamera uses the same count, so the grid and the view
// agree to the pixel. Nine rows of the 180-pixel reference height make a panel 20 game pixels,
// so the view is a whole, even number of game pixels wide on any screen and the grid covers it
// exactly (eight rows made 22.5-pixel panels and, at 1920 x 1080, a 315-pixel view whose
// pixel-snapped centre left its last column bare).
inline constexpr int kTransitionPanelRows = 9;

struct TransitionObjects {
  TransitionManager* manager = nullptr;
  LevelLoader* loader = nullptr;
  Object* root = nullptr;  // the manager's object, a child of the camera
};

TransitionObjects BuildTransition(Engine& engine, Object& mainCamera);

// The main camera of a menu scene (start, licence, main menu): pixel-perfect, its view on the
// transition's panel grid, cleared to `background`.
Object& BuildMenuCamera(Engine& engine, const Color& background);

}  // namespace qm::content
