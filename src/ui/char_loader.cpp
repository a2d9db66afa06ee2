#include "ui/char_loader.h"

#include <algorithm>
#include <string_view>

#include "platform/core/utf8.h"
#include "ui/character.h"

namespace qm {
namespace {

constexpr std::string_view kGlyphPrefix = "Char_";

}  // namespace

void CharLoader::onCreate() {
  if (!instance.Claim(*this)) return;
  engine().MarkSurvivesSceneLoad(object());
  // The pool's start objects join the token list on the first character taken, in a frame.
  if (characterPool)
    poolTokens_.reserve(static_cast<size_t>(std::max(0, characterPool->createOnStart)));
  characters.clear();
  if (const Renderer* renderer = engine().GetService<Renderer>()) {
    renderer->FindSpritesInFolder("Char", characters);
  } else {
    Log::Warning("ui", "CharLoader: no renderer, the font has no glyphs");
  }
}

const Sprite* CharLoader::GetChar(char16_t character) const {
  char utf8[4];
  const std::string_view glyph(utf8, utf8::Encode(character, utf8));
  for (const Sprite* s : characters) {
    const std::string_view name = s->name;
    if (name.size() == kGlyphPrefix.size() + glyph.size() && name.starts_with(kGlyphPrefix) &&
        name.substr(kGlyphPrefix.size()) == glyph) {
      return s;
    }
  }
  return space;
}

int CharLoader::GetPixelWidth(char16_t character) const {
  return PixelWidth(charSpacings, character);
}

int CharLoader::PixelWidth(const std::vector<CharSpacing>& widths, char16_t character) {
  char utf8[4];
  const std::string_view wanted(utf8, utf8::Encode(character, utf8));
  for (const CharSpacing& row : widths) {
    if (row.character == wanted) return row.pixelWidth + 1;
  }
  return 5;
}

Object* CharLoader::TakeFreeCharacter() {
  ObjectPool& pool = *characterPool;
  // Objects the pool made on its own (its start size) join the token list here; they are
  // children of the loader until handed out, so none can have died in between.
  for (size_t i = poolTokens_.size(); i < pool.pooledObjs.size(); ++i) {
    poolTokens_.push_back(pool.pooledObjs[i]->lifeToken());
  }
  // Free means given back (inactive itself). A character under a hidden menu is inactive in
  // the hierarchy but still shown by its text when the menu opens again.
  for (size_t i = 0; i < pool.pooledObjs.size(); ++i) {
    if (poolTokens_[i].expired()) continue;
    Object* o = pool.pooledObjs[i];
    if (!o->activeSelf()) {
      o->SetActive(true);
      return o;
    }
  }
  Object& made = pool.CreateNewObject();
  poolTokens_.push_back(made.lifeToken());
  made.SetActive(true);
  return &made;
}

Character* CharLoader::GetChar(char16_t chr, Object* targetParent, Vec3 targetLocalPosition) {
  if (!characterPool) {
    Log::Error("ui", "CharLoader has no character pool");
    return nullptr;
  }
  Object* o = TakeFreeCharacter();
  Character* c = o->GetComponent<Character>();
  if (!c) {
    Log::Error("ui", "CharLoader: the character template has no Character component");
    o->SetActive(false);
    return nullptr;
  }
  c->SetChar(GetChar(chr), GetPixelWidth(chr), defaultColor);
  o->SetParent(targetParent, /*worldPositionStays=*/false);
  o->transform().SetLocalPosition(targetLocalPosition);
  return c;
}

}  // namespace qm
