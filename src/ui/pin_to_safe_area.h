// Keeps the child named "SafeArea" of a canvas stretched over the screen's safe area (the part
// a phone's notch and rounded corners leave visible; a desktop window's whole view), so that
// what is laid out under it stays visible. Every PinToSafeArea shares the last safe area seen;
// the first one registered watches the screen each frame and re-applies it on all of them.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace qm {

class PinToSafeArea : public Component {
 public:
  Ref<Canvas> canvas;                 // on the same object, found on creation
  Ref<LayoutRect> safeAreaTransform;  // the direct child "SafeArea", found on creation

  static inline std::vector<PinToSafeArea*> helpers;  // every live one, in order of creation
  static inline bool screenChangeVarsInitialized = false;
  static inline Rect lastSafeArea;

  void onCreate() override;
  void onFrame() override;
  void onDestroy() override;

  // The anchors (min, max) that stretch a rectangle over `safe` inside a canvas covering
  // `canvasPixels` (screen pixels, origin lower left), clamped to the canvas. A canvas of game
  // pixels `pixelRatio` screen pixels wide gives way to the notch by whole game pixels, so
  // nothing laid out on the grid reaches past the safe area (ratio 1: exactly the fractions).
  static std::pair<Vec2, Vec2> Anchors(Rect safe, ViewRect canvasPixels, int pixelRatio = 1);

 private:
  void ApplySafeArea();
  static void SafeAreaChanged(Rect current);
  Rect CurrentSafeArea() const;
  ViewRect appliedCanvas_{-1, -1, -1, -1};  // the canvas's pixels when last applied
  int appliedRatio_ = 0;
};

// The right edge of the safe part of the view in the local x of an object's parent, for pieces
// that place themselves at the view's edge: `viewEdge` is that edge of the view from the
// view's centre (the canvas's centre); when the parent is a layout rectangle (the "SafeArea")
// its right edge if that lies further in.
float SafeRightEdge(const Object& object, float viewEdge);
// The same edge of the view itself in the parent's local x (to hide a piece beyond it).
float ViewRightEdge(const Object& object, float viewEdge);

}  // namespace qm
