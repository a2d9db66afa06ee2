// The UI canvas of a scene: a screen-space canvas under the main camera covering its view, with
// PinToSafeArea keeping its child "SafeArea" over the screen's safe area. The HUD, the menus and
// the screens of a scene hang under the returned "SafeArea" object (the transition does not:
// it covers the whole view).
#pragma once

#include "platform/core/math.h"

namespace qm {
class Engine;
class Object;
}  // namespace qm

namespace qm::content {

Object& BuildSafeArea(Engine& engine, Object& mainCamera);

// Lays an object under the safe area out at one of its corners: `corner` (0 or 1 on each axis,
// (1, 1) the top right) and `offset` from it (world units; inwards is towards the centre).
void PinToCorner(Object& object, Vec2 corner, Vec2 offset);

}  // namespace qm::content
