/*
 * Prints the float as its shortest round-trip text and parses that as a double, falling back to
 * plain widening.
 */
#include "platform/core/decimal.h"

#include <charconv>
#include <system_error>

namespace qm {

double ShortestDecimal(float value) {
  char buf[32];
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  double out = value;
  if (written.ec == std::errc()) (void)std::from_chars(buf, written.ptr, out);
  return out;
}

}  // namespace qm
