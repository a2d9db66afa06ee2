// Hexadecimal colour digits ("E64D17"), read with std::from_chars: exactly `digits` of them,
// either case, nothing else. Header-only: the asset tools read colours too.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

inline std::optional<std::uint32_t> ParseHexDigits(std::string_view text, size_t digits) {
  if (text.size() != digits || digits == 0 || digits > 8) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace qm
