// The avatar colour text of leaderboard entries ("RRGGBB,RRGGBB,1"), as the back-end hands it
// back: any text gives a line with colours in range, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "profile/leaderboard_line.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const qm::LeaderboardLine line(1, std::string("name"), 10, text);
  for (const qm::Color& c : {line.shellColor, line.bodyColor}) {
    for (const float v : {c.r, c.g, c.b, c.a}) {
      if (!(v >= 0 && v <= 1)) __builtin_trap();
    }
  }
  return 0;
}
