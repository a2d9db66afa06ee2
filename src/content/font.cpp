#include "content/font.h"

#include "platform/core/object_pool.h"
#include "platform/core/utf8.h"
#include "platform/render/render.h"
#include "platform/render/rich_text.h"
#include "ui/char_loader.h"
#include "ui/character.h"

namespace qm::content {
namespace {

// ---- Scene-configured values of the font loader.
constexpr const char* space = "Char_Space";     // drawn for characters without a glyph
constexpr Color defaultColor{1, 1, 1, 1};       // the glyphs are white: the colour tints them
constexpr int characterPoolCreateOnStart = 96;  // glyphs of the busiest screen, made up front
constexpr const char* characterSortingLayer = "UI";
// Rich text lines: the glyphs stand 7 pixels above the baseline and reach 2 below it; the rest
// of a line is room for the links' underline.
constexpr int richTextLineHeight = 12;  // pixels
constexpr int richTextAscent = 7;       // pixels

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

std::shared_ptr<const RichTextFont> MakeRichTextFont(const Renderer& renderer) {
  auto font = std::make_shared<RichTextFont>();
  font->lineHeight = richTextLineHeight;
  font->ascent = richTextAscent;
  const std::vector<CharSpacing> noWidths;
  const std::vector<CharSpacing>* found = renderer.charSpacings();
  const std::vector<CharSpacing>& widths = found ? *found : noWidths;
  std::vector<const Sprite*> glyphs;
  renderer.FindSpritesInFolder("Char", glyphs);
  constexpr std::string_view kPrefix = "Char_";
  for (const Sprite* glyph : glyphs) {
    const std::string_view name = glyph->name;
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) continue;
    const std::string_view rest = name.substr(kPrefix.size());
    const utf8::Decoded d = utf8::DecodeAt(rest, 0);
    if (!d.valid || d.length != rest.size() || d.codePoint > 0xFFFF) continue;  // "Char_Space"
    const auto c = static_cast<char16_t>(d.codePoint);
    font->Add(d.codePoint, glyph, CharLoader::PixelWidth(widths, c));
  }
  const Sprite* blank = renderer.HasSprite(space) ? renderer.FindSprite(space) : nullptr;
  font->Add(U' ', blank, CharLoader::PixelWidth(widths, u' '));
  font->SetFallback(blank, CharLoader::PixelWidth(widths, char16_t{0xFFFD}));
  return font;
}

}  // namespace qm::content
