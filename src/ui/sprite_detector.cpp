#include "ui/sprite_detector.h"

#include "audio/audio_manager.h"

namespace qm {

void SpriteDetector::onEnable() { buttonsActiveTime = engine().time() + buttonActiveDelay; }

void SpriteDetector::onPointerClick(const PointerEvent&) {
  if (ButtonsInactive()) return;
  if (AudioManager::instance) AudioManager::instance->Play("MenuClick");
  invokeMethod.Raise();
}

bool SpriteDetector::ButtonsInactive() const { return engine().time() < buttonsActiveTime; }

}  // namespace qm
