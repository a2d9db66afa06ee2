// Keeps its object at a corner of the pixel view, inside the screen's safe area, so that what
// it holds (the HUD's score) stays visible past notches and rounded corners. The object is a
// child of the main camera's object; the pin follows changes of the screen, the safe area and
// the view's reference size within a frame.
#pragma once

#include <optional>

#include "platform/core/core.h"
#include "platform/input/input.h"

namespace qm {

enum class ScreenCorner { TopLeft, TopRight, BottomLeft, BottomRight };

class ScreenCornerPin : public Component {
 public:
  ScreenCorner corner = ScreenCorner::TopLeft;
  Vec2 margin;  // world units inwards from the corner of the safe part of the view

  void onStart() override;
  void onFrame() override;

  // The local position for the current screen; nullopt without a pixel-perfect main camera.
  std::optional<Vec3> CornerPosition() const;

 private:
  struct Seen {
    int refX = 0, refY = 0, screenW = 0, screenH = 0;
    Rect safe;
    bool operator==(const Seen&) const = default;
  };
  std::optional<Seen> Look() const;
  void Place();

  Seen seen_;
};

}  // namespace qm
