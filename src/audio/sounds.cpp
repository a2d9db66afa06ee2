/*
 * Forwards each request to the audio manager, looking the instance up again on every call, so no
 * pointer is kept between calls. The forms without a pitch leave that choice to the manager.
 */
#include "audio/sounds.h"

#include "audio/audio_manager.h"

namespace qm {

void PlaySound(std::string_view name) {
  if (AudioManager* a = AudioManager::instance.get()) a->Play(name);
}
void PlaySound(std::string_view name, float pitch) {
  if (AudioManager* a = AudioManager::instance.get()) a->Play(name, pitch);
}
void PlayOneShotSound(std::string_view name) {
  if (AudioManager* a = AudioManager::instance.get()) a->PlayOneSHot(name);
}
void PlayOneShotSound(std::string_view name, float pitch) {
  if (AudioManager* a = AudioManager::instance.get()) a->PlayOneSHot(name, pitch);
}
void StopSound(std::string_view name) {
  if (AudioManager* a = AudioManager::instance.get()) a->Stop(name);
}

}  // namespace qm
