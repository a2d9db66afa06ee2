// The on-screen keyboard: four rows of keys in the pixel font (A-M, N-Z, the digits and the
// first three special characters, the rest of the special characters), made once before its
// first frame. Caps switches the letter keys between upper and lower case.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class Character;
class PixelText;

class Keyboard : public Component {
 public:
  Template inputKeyTemplate;  // carries a Character, an InputKey and its button; scene-configured
  float keyDistanceX = 0;     // units from one key to the next
  float keyDistanceY = 0;     // units from one row to the next; its sign sets the direction
  bool capsOn = true;
  Vec3 keyPosition;                    // where the next key goes (world)
  float startKeyPosX = 0;              // x of every row's first key (world)
  std::vector<Character*> inputKeys;   // the 26 letter keys
  std::vector<char16_t> specialChars;  // at least 3; scene-configured
  Ref<PixelText> textLocation;         // the text the keys type into; scene-configured
  size_t maxCharacters = 0;            // handed to every key; 0 = only the text's pixel limit

  void onStart() override;

  void ToggleUpperLowerCase();
  void Backspace();
  void DeleteAll();

  // Every key made, row by row (letters, digits, special characters).
  const std::vector<Character*>& keys() const { return keys_; }

 private:
  void MakeKey(char16_t chr);
  void NewRow();

  std::vector<Character*> keys_;
};

}  // namespace qm
