// Without float to_chars: the fewest significant digits (each count correctly rounded by
// printf) that read back as the same float. Ties among equally short texts go to the nearest,
// as to_chars chooses, because printf rounds to nearest.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/decimal.h"

namespace qm {

double ShortestDecimal(float value) {
  if (!std::isfinite(value)) return value;
  char buf[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) return std::strtod(buf, nullptr);
  }
  return value;
}

}  // namespace qm
