// The pixel font's loader object, one for the whole process: the glyphs of the art's "Char"
// folder, the width table the art pipeline measured, the space sprite, the pool of character
// objects and the default text colour.
#pragma once

#include "platform/core/core.h"

namespace qm {
class CharLoader;
}

namespace qm::content {

// One glyph object: a sprite renderer on the "UI" sorting layer and a Character.
Template CharacterTemplate();

// Makes the loader (it keeps itself through scene loads). The atlas must be loaded first;
// a missing space sprite or width table is logged and the font still works with defaults.
CharLoader& BuildCharLoader(Engine& engine);

}  // namespace qm::content
