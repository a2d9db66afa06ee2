/*
 * Wraps one glyph's sprite renderer so that callers can change its sprite, colour, advance and
 * sorting layer. onCreate has to run first, as it finds the renderer and remembers the layer the
 * glyph returns to. Without a renderer the picture setters do nothing, but the width is still
 * stored.
 */
#include "ui/character.h"

namespace qm {

void Character::onCreate() {
  sr = object().GetComponent<SpriteRenderer>();
  if (!sr) {
    Log::Error("ui", "Character '" + object().name() + "' has no sprite renderer");
    return;
  }
  defaultSortingLayer = sr->sortingLayerID();
}

void Character::SetChar(const Sprite* character, int width) {
  if (sr) sr->SetSprite(character);
  pixelWidth = width;
}

void Character::SetChar(const Sprite* character, int width, Color color) {
  SetColor(color);
  SetChar(character, width);
}

void Character::SetChar(char16_t chr, const Sprite* character, int width) {
  this->character = chr;
  SetChar(character, width);
}

void Character::SetColor(Color color) {
  if (sr) sr->SetColor(color);
}

void Character::SetLayer(std::string_view layerName) {
  if (!sr) return;
  const Renderer* renderer = engine().GetService<Renderer>();
  int id = renderer ? renderer->SortingLayerId(layerName) : 0;
  // Id 0 also covers a missing renderer service.
  if (id == 0) id = defaultSortingLayer;
  sr->SetSortingLayerID(id);
}

void Character::SetDefaultLayer() {
  if (sr) sr->SetSortingLayerID(defaultSortingLayer);
}

}  // namespace qm
