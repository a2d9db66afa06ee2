/*
 * Converts between colours and six-digit hexadecimal text; alpha is not written and comes back as
 * 1.
 */
#include "colours/color_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/decimal.h"

namespace qm::colours {

double Decimal(float value) { return ShortestDecimal(value); }

std::string ColorToHex(Color c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(6, '0');
  const float channels[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    double v = mathf::IsBad(channels[i]) ? 0 : Decimal(channels[i]);
    v = std::clamp(v, 0.0, 1.0);
    // 0.9 * 255 is 229.5 and rounds up to 230, written as E6.
    const long byte = std::lround(v * 255.0);
    out[size_t(2 * i)] = kDigits[(byte >> 4) & 0xF];
    out[size_t(2 * i + 1)] = kDigits[byte & 0xF];
  }
  return out;
}

std::optional<Color> HexToColor(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    int byte = 0;
    const char* first = text.data() + 2 * i;
    const auto r = std::from_chars(first, first + 2, byte, 16);
    // from_chars stops at the first character that is no digit: "1G" reads as 1 without an error,
    // and only the end position shows it.
    if (r.ec != std::errc() || r.ptr != first + 2) return std::nullopt;
    channels[i] = static_cast<float>(byte / 255.0);
  }
  return Color{channels[0], channels[1], channels[2], 1};
}

}  // namespace qm::colours
