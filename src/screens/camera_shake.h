// Shakes the view for a fixed time through the follow camera's noise, at full strength and
// without decay; between shakes the camera is held at height 0.
#pragma once

#include "platform/core/core.h"

namespace qm {

class VirtualCamera;
class CameraNoise;

class CameraShake : public Component {
 public:
  float ShakeDuration = 0.3f;              // seconds
  float ShakeAmplitude = 1.2f;             // noise amplitude gain while shaking
  float ShakeFrequency = 2.0f;             // noise frequency gain while shaking
  float ShakeElapsedTime = 0;              // seconds of shake left
  VirtualCamera* virtualCamera = nullptr;  // scene-configured, may be absent
  CameraNoise* virtualCameraNoise = nullptr;

  // A new shake during a shake starts the full duration again.
  void StartShake() { ShakeElapsedTime = ShakeDuration; }

  void onStart() override;
  void onFrame() override;
};

}  // namespace qm
