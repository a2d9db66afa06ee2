// The stage map reader: any bytes are a map or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/stage_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = qm::ParseStageMap(text, "fuzz.json", &error);
  if (!map) {
    if (error.rfind("fuzz.json: ", 0) != 0) __builtin_trap();  // every error names the file
    return 0;
  }
  // A map that loads is whole: every layer has a cell for every place.
  const size_t cells = static_cast<size_t>(map->width) * static_cast<size_t>(map->height);
  for (const qm::StageTileLayer& layer : map->layers) {
    if (layer.cells.size() != cells) __builtin_trap();
  }
  for (int y = 0; y < map->height; ++y) (void)map->IsSolid(map->width - 1, y);
  return 0;
}
