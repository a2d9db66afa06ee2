#include "ui/input_key.h"

#include "audio/sounds.h"
#include "ui/char_loader.h"
#include "ui/character.h"
#include "ui/pixel_text.h"

namespace qm {

InputKey::InputKey() = default;

void InputKey::InputChar(const Character& chr) {
  PixelText* text = destination.get();
  if (!text) return;
  if (maxCharacters > 0 && text->text.size() >= maxCharacters) {
    PlayOneShotSound("Error");
    return;
  }
  const CharLoader* loader = CharLoader::instance.get();
  // The text itself refuses past its right-hand limit, with the same sound.
  text->AddChar(chr.character, loader ? loader->defaultColor : Color::White());
}

}  // namespace qm
