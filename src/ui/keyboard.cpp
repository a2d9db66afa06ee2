/*
 * Builds the keys by cloning one template along a moving pen position, and points each clone's
 * input at the text it types into. The letter keys also go into a second list, which lets the caps
 * switch redraw them in place without making new objects. Backspace and DeleteAll bypass the keys
 * and edit the target text directly.
 */
#include "ui/keyboard.h"

#include "ui/char_loader.h"
#include "ui/character.h"
#include "ui/input_key.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

// The first row's last letter; the second row ends the alphabet.
constexpr char16_t kFirstRowEnd = u'M';
constexpr size_t kSpecialCharsOnDigitRow = 3;

// Without a loader the key still stores its character, so a later caps switch has a value to
// shift.
void ShowGlyph(Character& key, char16_t chr) {
  const CharLoader* loader = CharLoader::instance.get();
  if (!loader) {
    key.character = chr;
    return;
  }
  key.SetChar(chr, loader->GetChar(chr), loader->GetPixelWidth(chr));
}

}  // namespace

void Keyboard::onStart() {
  if (!keys_.empty()) return;  // once per scene
  if (!inputKeyTemplate.build) {
    Log::Error("ui", "Keyboard '" + object().name() + "' has no key template");
    return;
  }
  // Too few special characters only warns: the keys are still made, and the fourth row is never
  // begun.
  if (specialChars.size() < kSpecialCharsOnDigitRow) {
    Log::Warning("ui", "Keyboard '" + object().name() + "' needs at least 3 special characters");
  }
  keyPosition = transform().position();
  startKeyPosX = keyPosition.x;
  keys_.reserve(26 + 10 + specialChars.size());
  inputKeys.reserve(26);
  // Rows 1 and 2: the letters, upper case while caps are on.
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    // In this range lower case lies 32 above upper case: 'A' is 65 and 'a' is 97.
    MakeKey(capsOn ? c : static_cast<char16_t>(c + 32));
    inputKeys.push_back(keys_.back());
    if (c == kFirstRowEnd || c == u'Z') NewRow();
  }
  // Row 3: the digits and the first special characters; row 4: the rest.
  for (char16_t c = u'0'; c <= u'9'; ++c) MakeKey(c);
  for (size_t i = 0; i < specialChars.size(); ++i) {
    // With five special characters, indexes 0 to 2 follow the digits and 3 and 4 start the next
    // row.
    if (i == kSpecialCharsOnDigitRow) NewRow();
    MakeKey(specialChars[i]);
  }
}

void Keyboard::MakeKey(char16_t chr) {
  Object& o = engine().Instantiate(inputKeyTemplate, &object());
  o.transform().SetPosition(keyPosition);
  keyPosition.x += keyDistanceX;
  Character* key = o.GetComponent<Character>();
  if (!QM_ASSERT(key, "the key template carries no Character")) return;
  ShowGlyph(*key, chr);
  if (InputKey* input = o.GetComponent<InputKey>()) {
    input->SetDestination(textLocation.get());
    input->maxCharacters = maxCharacters;
  }
  keys_.push_back(key);
}

void Keyboard::NewRow() {
  keyPosition.x = startKeyPosX;
  keyPosition.y += keyDistanceY;
}

void Keyboard::ToggleUpperLowerCase() {
  capsOn = !capsOn;
  for (Character* key : inputKeys) {
    // The shift is relative to what the key holds, so capsOn must match the case on show. Flipping
    // capsOn elsewhere after the keys are made would push the letters out of the alphabet.
    ShowGlyph(*key, static_cast<char16_t>(capsOn ? key->character - 32 : key->character + 32));
  }
}

void Keyboard::Backspace() {
  if (PixelText* text = textLocation.get()) text->RemoveLastChar();
}

void Keyboard::DeleteAll() {
  if (PixelText* text = textLocation.get()) text->SetText("");
}

}  // namespace qm
