// The pixel-art compiler: any bytes as a palette and as a sprite source (with the game's own
// palette) are art or a "file:line: reason", never a crash; whatever compiles packs and writes a
// sprite table.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "pixelart.h"

namespace {

using namespace qm::pixelart;

Palette gPalette;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/assets/art/palette.txt");
  std::stringstream text;
  text << in.rdbuf();
  if (!ParsePalette(text.str(), "palette.txt", gPalette).ok) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Palette palette;
  (void)ParsePalette(text, "fuzz.txt", palette);
  ArtSet set;
  Status st = ParseSource(text, "fuzz.px", gPalette, set);
  if (st.ok) st = FinishArtSet(set);
  if (!st.ok) {
    if (st.file != "fuzz.px" || st.reason.empty()) __builtin_trap();
    return 0;
  }
  // Small enough to pack quickly; big sets are the packer's benchmark, not the parser's.
  const auto atlas = Pack(set.sprites, 1024);
  if (atlas) (void)SpriteTableJson(set, *atlas);  // throws on text JSON cannot hold
  (void)SpriteTableMarkdown(set);
  return 0;
}
