#include "content/survivors.h"

#include "audio/audio_manager.h"
#include "content/assets.h"
#include "content/font.h"
#include "content/sound_table.h"
#include "platform/core/core.h"
#include "profile/player_properties.h"
#include "ui/char_loader.h"
#include "ui/key_navigation.h"

namespace qm::content {

void EnsureSurvivors(Engine& engine) {
  Engine::Batch batch(engine);
  if (!PlayerProperties::instance) {
    // The profile's stored data: the values a new device starts with.
    PlayerProperties& profile = engine.CreateObject("PlayerProperties").AddComponent<PlayerProperties>();
    profile.username = "Player";
  }
  if (!AudioManager::instance) {
    AudioManager& audio = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    ConfigureAudioManager(audio, engine, AssetDir());
  }
  if (!CharLoader::instance) BuildCharLoader(engine);
  if (!KeyNavigation::instance) engine.CreateObject("KeyNavigation").AddComponent<KeyNavigation>();
}

}  // namespace qm::content
