#include "content/font.h"

#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "ui/char_loader.h"
#include "ui/character.h"

namespace qm::content {
namespace {

// ---- Scene-configured values of the font loader.
constexpr const char* space = "Char_Space";     // drawn for characters without a glyph
constexpr Color defaultColor{1, 1, 1, 1};       // the glyphs are white: the colour tints them
constexpr int characterPoolCreateOnStart = 96;  // glyphs of the busiest screen, made up front
constexpr const char* characterSortingLayer = "UI";

}  // namespace

Template CharacterTemplate() {
  return Template{
      "Character", [](Object& root) {
        root.AddComponent<SpriteRenderer>(SpriteRendererDef{.sortingLayer = characterSortingLayer});
        root.AddComponent<Character>();
      }};
}

CharLoader& BuildCharLoader(Engine& engine) {
  Engine::Batch batch(engine);
  Object& o = engine.CreateObject("CharLoader");
  auto& pool = o.AddComponent<ObjectPool>();
  pool.objTemplate = CharacterTemplate();
  pool.createOnStart = characterPoolCreateOnStart;
  pool.CreateInParent = true;
  auto& loader = o.AddComponent<CharLoader>();
  loader.characterPool = &pool;
  loader.defaultColor = defaultColor;
  const Renderer* renderer = engine.GetService<Renderer>();
  if (renderer) {
    loader.space = renderer->FindSprite(space);
    if (const std::vector<CharSpacing>* widths = renderer->charSpacings())
      loader.charSpacings = *widths;
  }
  if (!loader.space) Log::Warning("content", "Font: no sprite " + std::string(space));
  if (loader.charSpacings.empty()) {
    Log::Warning("content", "Font: the atlas has no width table");
  }
  return loader;
}

}  // namespace qm::content
