/*
 * Creates whichever of the process-long objects are still missing. Each is guarded by its own
 * static instance pointer, so a call after one has gone makes that one again and leaves the others
 * alone.
 */
#include "content/survivors.h"

#include "audio/audio_manager.h"
#include "content/assets.h"
#include "content/font.h"
#include "content/sound_table.h"
#include "platform/core/core.h"
#include "profile/name_generator.h"
#include "profile/player_properties.h"
#include "profile/playfab_manager.h"
#include "ui/char_loader.h"
#include "ui/key_navigation.h"

namespace qm::content {
namespace {

// NameGenerator: syllables of the moor; two to four make a name of 3 to 20 letters.
constexpr int namesToGenerate = 3;
// The longest entries have five letters, so four of them reach 20; a longer entry would break that
// limit.
constexpr const char* nameParticles[] = {"Moss", "Quill", "Bram", "Fen", "Dew", "Pip", "Glim",
                                         "Wren", "Tam",   "Bri",  "Lo",  "Ka",  "Mo",  "Ril",
                                         "Sed",  "Thorn", "Vel",  "Nim", "Oak", "Ash", "Ember"};

}  // namespace

void EnsureSurvivors(Engine& engine) {
  // Components meet onCreate when the batch ends, so values set after AddComponent, such as the
  // username and the sound rows, are already in place.
  Engine::Batch batch(engine);
  if (!PlayerProperties::instance) {
    // The profile's stored data: the values a new device starts with.
    PlayerProperties& profile =
        engine.CreateObject("PlayerProperties").AddComponent<PlayerProperties>();
    profile.username = "Player";
  }
  if (!AudioManager::instance) {
    AudioManager& audio = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    ConfigureAudioManager(audio, engine, AssetDir());
  }
  if (!CharLoader::instance) BuildCharLoader(engine);
  if (!KeyNavigation::instance) engine.CreateObject("KeyNavigation").AddComponent<KeyNavigation>();
  if (!PlayfabManager::instance) {
    Object& client = engine.CreateObject("PlayfabManager");
    // The generator shares the client's object and has its syllables before the client is added.
    NameGenerator& names = client.AddComponent<NameGenerator>();
    names.namesToGenerate = namesToGenerate;
    names.nameParticles.assign(std::begin(nameParticles), std::end(nameParticles));
    client.AddComponent<PlayfabManager>();
  }
}

}  // namespace qm::content
