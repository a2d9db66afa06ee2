#include "ui/pixel_text.h"

#include <cmath>

#include "audio/sounds.h"
#include "platform/core/utf8.h"
#include "ui/char_loader.h"
#include "ui/character.h"

namespace qm {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Calls fn for every 16-bit character of UTF-8 text, without building a string: the font has
// no glyph past the 16-bit range, so those show as the replacement mark.
template <class Fn>
void ForEachUtf16(std::string_view s, Fn&& fn) {
  utf8::ForEachCodePoint(
      s, [&](char32_t cp) { fn(cp > 0xFFFF ? kReplacement : static_cast<char16_t>(cp)); });
}

}  // namespace

void AppendUtf16(std::string_view utf8, std::u16string& out) {
  ForEachUtf16(utf8, [&out](char16_t c) { out.push_back(c); });
}

void PixelText::onCreate() {
  // The longest of the game's short texts, so popups never grow these in play.
  chars.reserve(8);
  object().ReserveChildren(8);
  if (!inputField) endTextlocation = &object();
  startPos = transform().localPosition();
}

void PixelText::onStart() {
  if (inputField && !endTextlocation) {
    Log::Warning("ui", "End Text Location can not be null for input field");
  }
}

void PixelText::SetText(std::string_view newText) {
  if (!CharLoader::instance) {
    Log::Error("ui", "PixelText: no CharLoader in the scene");
    return;
  }
  SetText(newText, CharLoader::instance->defaultColor);
}

void PixelText::SetText(std::string_view newText, Color color) {
  if (!inputField) endTextlocation = &object();
  ResetText();
  ForEachUtf16(newText, [this, color](char16_t c) { AddChar(c, color); });
  if (centerText) {
    transform().SetLocalPosition({Round(curCursorPos.x * -0.5f, 2), startPos.y, startPos.z});
  }
}

void PixelText::AddChar(char16_t chr, Color color) {
  // The limit is tested before the character is placed, so the last one may reach past it.
  if (inputField && endTextlocation &&
      curCursorPos.x > endTextlocation->transform().localPosition().x) {
    PlayOneShotSound("Error");
    return;
  }
  CharLoader* loader = CharLoader::instance.get();
  if (!loader) {
    Log::Error("ui", "PixelText: no CharLoader in the scene");
    return;
  }
  Character* c = loader->GetChar(chr, &object(), curCursorPos);
  if (!c) return;
  c->SetColor(color);
  curCursorPos.x += PixelsToWorld(static_cast<float>(c->pixelWidth));
  chars.push_back(c);
  text.push_back(chr);
}

void PixelText::RemoveLastChar() {
  if (chars.empty()) return;
  Character* c = chars.back();
  curCursorPos.x -= PixelsToWorld(static_cast<float>(c->pixelWidth));
  chars.pop_back();
  if (CharLoader* loader = CharLoader::instance.get()) {
    c->object().SetParent(&loader->object(), /*worldPositionStays=*/false);
  }
  c->object().SetActive(false);
  if (!text.empty()) text.pop_back();
}

void PixelText::ReturnCharactersToPool() {
  CharLoader* loader = CharLoader::instance.get();
  // Without a live loader the application is shutting down: nothing to give back to.
  if (!loader || loader->object().destroyed()) return;
  Object& home = loader->object();
  for (Character* c : chars) {
    c->SetDefaultLayer();
    c->object().SetParent(&home, /*worldPositionStays=*/false);
    c->object().SetActive(false);
  }
  chars.clear();
}

void PixelText::SetSoringLayer(std::string_view layerName) {
  for (Character* c : chars) c->SetLayer(layerName);
}

std::string PixelText::Utf8Text() const {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) utf8::Append(c, out);
  return out;
}

void PixelText::ResetText() {
  ReturnCharactersToPool();
  text.clear();
  curCursorPos = Vec3{0, 0, 0};
}

float PixelText::Round(float value, int digits) {
  // The cursor is a float sum of hundredths, so a width of whole pixels can come out a hair
  // past its true value; without the tolerance the floor then drops a whole font pixel.
  constexpr float kTolerance = 1e-3f;  // of the last digit kept
  const float scale = std::pow(10.0f, static_cast<float>(digits));
  return std::floor(value * scale + kTolerance) / scale;
}

}  // namespace qm
