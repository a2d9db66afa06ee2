// The pixel font's loader object, one for the whole process: the glyphs of the art's "Char"
// folder, the width table the art pipeline measured, the space sprite, the pool of character
// objects and the default text colour.
#pragma once

#include <memory>

#include "platform/core/core.h"

namespace qm {
class CharLoader;
class Renderer;
class RichTextFont;
}  // namespace qm

namespace qm::content {

// One glyph object: a sprite renderer on the "UI" sorting layer and a Character.
Template CharacterTemplate();

// Makes the loader (it keeps itself through scene loads). The atlas must be loaded first;
// a missing space sprite or width table is logged and the font still works with defaults.
CharLoader& BuildCharLoader(Engine& engine);

// The same glyphs and widths for rich text (drawn without pooled characters): every one-character
// glyph of the "Char" folder, the space, and the space sprite for anything else.
std::shared_ptr<const RichTextFont> MakeRichTextFont(const Renderer& renderer);

}  // namespace qm::content
