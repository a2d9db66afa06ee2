// The owner of the pixel font: the glyph sprites, the width table, the pool of reusable
// character objects and the default text colour. One for the life of the application.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/render/render.h"

namespace qm {

class Character;

class CharLoader : public Component {
 public:
  std::vector<const Sprite*> characters;  // every sprite of the folder "Char", in load order
  // Scene-configured. The rows are the art pipeline's own records: one character (as UTF-8)
  // and its glyph width in font pixels without the gap that follows it.
  std::vector<CharSpacing> charSpacings;
  const Sprite* space = nullptr;        // scene-configured: any character without a glyph
  Ref<ObjectPool> characterPool;        // scene-configured: objects with Character and renderer
  Color defaultColor = Color::White();  // scene-configured
  static inline Instance<CharLoader> instance;

  void onCreate() override;

  // The glyph named "Char_" + character, else `space`.
  const Sprite* GetChar(char16_t character) const;
  // The advance in font pixels: the width row + 1, or 5 without a row.
  int GetPixelWidth(char16_t character) const;
  // The same rule over any width table (texts drawn without pooled characters use it too).
  static int PixelWidth(const std::vector<CharSpacing>& widths, char16_t character);
  // A character object showing chr in the default colour, a child of targetParent at
  // targetLocalPosition. Null (and an error) without a usable pool.
  Character* GetChar(char16_t chr, Object* targetParent, Vec3 targetLocalPosition);

 private:
  Object* TakeFreeCharacter();

  // Life tokens of the pool's objects, index for index: a character lent to a text dies with
  // that text's scene, and the pool's list keeps its address.
  std::vector<std::weak_ptr<const char>> poolTokens_;
};

}  // namespace qm
