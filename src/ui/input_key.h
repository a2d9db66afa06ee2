// One key of the on-screen keyboard: types its own character into a pixel-font text. A text that
// is full (its right-hand limit, or `maxCharacters`) refuses the character with "Error".
#pragma once

#include <cstddef>

#include "platform/core/core.h"

namespace qm {

class Character;
class PixelText;

class InputKey : public Component {
 public:
  Ref<PixelText> destination;  // the text this key types into
  size_t maxCharacters = 0;    // the most characters the text takes; 0 = only its pixel limit

  InputKey();

  void InputChar(const Character& chr);
  void SetDestination(PixelText* dest) { destination = dest; }
};

}  // namespace qm
