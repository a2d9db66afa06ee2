// The one UTF-8 codec. Decoding takes well-formed UTF-8 only (shortest forms, no surrogates,
// nothing past U+10FFFF) and gives U+FFFD for every byte that does not start one, so bad text
// shows as marks instead of being read as something else. Header-only: the asset tools use it
// too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i] and its length in bytes; {kReplacement, 1, false} when ill-formed.
struct Decoded {
  char32_t codePoint;
  size_t length;
  bool valid = true;
};
inline Decoded DecodeAt(std::string_view text, size_t i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return {b0, 1};
  size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1Fu, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0Fu, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07u, minimum = 0x10000;
  } else {
    return {kReplacement, 1, false};
  }
  if (i + length > text.size()) return {kReplacement, 1, false};
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0u) != 0x80u) return {kReplacement, 1, false};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return {kReplacement, 1, false};
  return {cp, length};
}

// Calls fn(code point) for every code point of the text, without building a string.
template <class Fn>
void ForEachCodePoint(std::string_view text, Fn&& fn) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = DecodeAt(text, i);
    fn(d.codePoint);
    i += d.length;
  }
}

// True when every byte belongs to a well-formed code point.
inline bool IsValid(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Decoded d = DecodeAt(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

// The UTF-8 bytes of one code point into buf (at most 4); returns how many.
inline size_t Encode(char32_t cp, char (&buf)[4]) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    buf[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (cp >> 18));
  buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

inline void Append(char32_t cp, std::string& out) {
  char buf[4];
  out.append(buf, Encode(cp, buf));
}

}  // namespace qm::utf8
