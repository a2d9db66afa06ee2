#include "ui/pixel_text.h"

#include <cmath>

#include "audio/sounds.h"
#include "ui/char_loader.h"
#include "ui/character.h"

namespace qm {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Calls fn for every 16-bit character of UTF-8 text, without building a string.
template <class Fn>
void ForEachUtf16(std::string_view s, Fn&& fn) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t length = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) {
      length = 1;
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      length = 2;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4;
      cp = b0 & 0x07;
    }
    bool valid = length != 0 && i + length <= s.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!valid) {
      fn(kReplacement);
      ++i;
      continue;
    }
    fn(cp > 0xFFFF ? kReplacement : static_cast<char16_t>(cp));
    i += length;
  }
}

}  // namespace

void AppendUtf16(std::string_view utf8, std::u16string& out) {
  ForEachUtf16(utf8, [&out](char16_t c) { out.push_back(c); });
}

void PixelText::onCreate() {
  // The longest of the game's short texts, so popups never grow these in play.
  chars.reserve(8);
  gameObject().ReserveChildren(8);
  if (!inputField) endTextlocation = &gameObject();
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
  if (!inputField) endTextlocation = &gameObject();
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
  Character* c = loader->GetChar(chr, &gameObject(), curCursorPos);
  if (!c) return;
  c->SetColor(color);
  curCursorPos.x += static_cast<float>(c->pixelWidth) / 100.0f;
  chars.push_back(c);
  text.push_back(chr);
}

void PixelText::RemoveLastChar() {
  if (chars.empty()) return;
  Character* c = chars.back();
  curCursorPos.x -= static_cast<float>(c->pixelWidth) / 100.0f;
  chars.pop_back();
  if (CharLoader* loader = CharLoader::instance.get()) {
    c->gameObject().SetParent(&loader->gameObject(), /*worldPositionStays=*/false);
  }
  c->gameObject().SetActive(false);
  if (!text.empty()) text.pop_back();
}

void PixelText::ReturnCharactersToPool() {
  CharLoader* loader = CharLoader::instance.get();
  // Without a live loader the application is shutting down: nothing to give back to.
  if (!loader || loader->gameObject().destroyed()) return;
  GameObject& home = loader->gameObject();
  for (Character* c : chars) {
    c->SetDefaultLayer();
    c->gameObject().SetParent(&home, /*worldPositionStays=*/false);
    c->gameObject().SetActive(false);
  }
  chars.clear();
}

void PixelText::SetSoringLayer(std::string_view layerName) {
  for (Character* c : chars) c->SetLayer(layerName);
}

std::string PixelText::Utf8Text() const {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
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
