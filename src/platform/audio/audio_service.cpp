/*
 * Opens the device on construction, then advances its mix by each frame's game time.
 */
#include "platform/audio/audio.h"

namespace qm::audio {

AudioService::AudioService(Engine& owner, const AudioDeviceDef& def) : engine(owner) {
  opened = device.Open(def);
}

void AudioService::OnEndOfFrame() { device.Advance(engine.frameTime()); }

}  // namespace qm::audio
