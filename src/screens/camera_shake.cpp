/*
 * Counts a shake down while writing its gains to the camera noise; with no time left it zeroes the
 * amplitude and, each frame, forces the camera to this object's x and z at height 0.
 */
#include "screens/camera_shake.h"

#include "platform/render/render.h"

namespace qm {

void CameraShake::onStart() {
  if (virtualCamera) virtualCameraNoise = virtualCamera->noise();
}

void CameraShake::onFrame() {
  transform().SetLocalRotation(Quat::Identity());
  transform().SetRotation(Quat::Identity());
  if (!virtualCamera || !virtualCameraNoise) return;
  if (ShakeElapsedTime > 0) {
    virtualCameraNoise->m_AmplitudeGain = ShakeAmplitude;
    virtualCameraNoise->m_FrequencyGain = ShakeFrequency;
    ShakeElapsedTime -= engine().deltaTime();
    return;
  }
  virtualCameraNoise->m_AmplitudeGain = 0;
  ShakeElapsedTime = 0;
  const Vec3 own = transform().position();
  virtualCamera->ForceCameraPosition({own.x, 0, own.z}, Quat::Identity());
}

}  // namespace qm
