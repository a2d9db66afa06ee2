#include "audio/sound.h"

namespace qm {

// Out of line so that every file holding a table does not build the player's teardown.
Sound::Sound() = default;
Sound::Sound(Sound&&) noexcept = default;
Sound& Sound::operator=(Sound&&) noexcept = default;
Sound::~Sound() = default;

}  // namespace qm
