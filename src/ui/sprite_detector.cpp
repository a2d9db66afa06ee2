/*
 * Raises an event, with a sound, for a click that comes after the delay counted from the last
 * enabling.
 */
#include "ui/sprite_detector.h"

#include "audio/sounds.h"

namespace qm {

void SpriteDetector::onEnable() { buttonsActiveTime = engine().time() + buttonActiveDelay; }

void SpriteDetector::onPointerClick(const PointerEvent&) {
  if (ButtonsInactive()) return;
  PlaySound("MenuClick");
  invokeMethod.Raise();
}

bool SpriteDetector::ButtonsInactive() const { return engine().time() < buttonsActiveTime; }

}  // namespace qm
