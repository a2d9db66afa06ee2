// One pooled glyph object of the pixel font: its renderer, the character it shows and how far
// it moves the cursor.
#pragma once

#include <string_view>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class Character : public Component {
 public:
  SpriteRenderer* sr = nullptr;
  char16_t character = 0;  // only the three-argument SetChar records it (keyboard keys)
  int pixelWidth = 0;      // font pixels: glyph width plus the one-pixel gap
  int defaultSortingLayer = 0;

  void onCreate() override;

  void SetChar(const Sprite* character, int width);
  void SetChar(const Sprite* character, int width, Color color);
  void SetChar(char16_t chr, const Sprite* character, int width);
  void SetColor(Color color);
  // A name that is no sorting layer (or the default layer) puts the glyph back on its own.
  void SetLayer(std::string_view layerName);
  void SetDefaultLayer();
};

}  // namespace qm
