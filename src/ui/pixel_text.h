// A line of text in the pixel font: a row of pooled character objects placed left to right at
// whole font-pixel steps (100 font pixels per unit). It can centre itself on its parent and can
// serve as an input field with a right-hand limit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class Character;

class PixelText : public Component {
 public:
  std::u16string text;                // the characters shown, in order
  Vec3 curCursorPos;                  // where the next character goes (local, units)
  std::vector<Character*> chars;      // the character objects shown, in order
  Vec3 startPos;                      // the object's local position when it was created
  bool centerText = false;            // scene-configured
  bool inputField = false;            // scene-configured
  Object* endTextlocation = nullptr;  // scene-configured for an input field (a child)

  void onCreate() override;
  void onStart() override;

  // Text is UTF-8; every 16-bit character is one glyph.
  void SetText(std::string_view newText);
  void SetText(std::string_view newText, Color color);
  void AddChar(char16_t chr, Color color);
  void RemoveLastChar();
  void ReturnCharactersToPool();
  void SetSoringLayer(std::string_view layerName);
  void SetCurrentCursorPos(Vec3 pos) { curCursorPos = pos; }

  // `text` as UTF-8, for callers that read what was typed.
  std::string Utf8Text() const;

 private:
  void ResetText();
  static float Round(float value, int digits);
};

// Appends the 16-bit characters of UTF-8 text to out (characters beyond 16 bits and broken
// sequences become U+FFFD, which has no glyph).
void AppendUtf16(std::string_view utf8, std::u16string& out);

}  // namespace qm
