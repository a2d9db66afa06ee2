// The text pixel-art compiler: palette and sprite sources in, one atlas and a sprite table out.
// The tool's main() and its tests both drive this library; nothing here touches global state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::pixelart {

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;  // 0 = transparent, 255 = opaque; the art uses nothing in between
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Where a problem is and what it is; printed as "file:line: reason".
struct Status {
  bool ok = true;
  std::string file;
  int line = 0;  // 1-based; 0 = the file as a whole
  std::string reason;
  [[nodiscard]] std::string Message() const;
  [[nodiscard]] static Status Ok() { return {}; }
  [[nodiscard]] static Status Fail(std::string file, int line, std::string reason);
};

// The shell and body marker colours: the recolour material finds exactly these six values.
enum class MarkerPart { kNone, kShell, kBody };
enum class MarkerShade { kLight, kBase, kDark };

// Light and dark shades of a marker base colour, per channel:
// light = round(c + (255 - c) * 0.4), dark = round(c * 0.65), in double precision.
[[nodiscard]] Rgba ShadeLight(Rgba base);
[[nodiscard]] Rgba ShadeDark(Rgba base);

struct PaletteEntry {
  char symbol = '.';
  Rgba colour;
  std::string name;
  MarkerPart marker = MarkerPart::kNone;
  MarkerShade shade = MarkerShade::kBase;
};

struct Palette {
  std::string name;
  std::vector<PaletteEntry> entries;
  [[nodiscard]] const PaletteEntry* Find(char symbol) const;
  [[nodiscard]] const PaletteEntry* FindColour(Rgba colour) const;
};

inline constexpr int kMaxPaletteColours = 32;
inline constexpr char kTransparent = '.';

struct Sprite {
  std::string name;
  std::string folder;
  std::string use;               // what uses it, for the sprite table in the art README
  int width = 0;                 // pixels
  int height = 0;                // pixels
  std::vector<Rgba> pixels;      // width * height, rows top-down
  double pivotX = 0.5;           // normalised, from the left edge
  double pivotY = 0.5;           // normalised, from the bottom edge
  int border[4] = {0, 0, 0, 0};  // slice borders left, bottom, right, top in pixels
  std::string file;
  int line = 0;
};

struct Animation {
  std::string name;
  std::vector<std::string> frames;
  double fps = 12.0;  // frames per second
  bool loop = true;
  std::string file;
  int line = 0;
};

struct CharSpacing {
  char character = ' ';
  int pixelWidth = 0;  // glyph width without the gap that follows it
};

struct ArtSet {
  std::vector<Sprite> sprites;  // in load order: files by name, sprites in file order
  std::vector<Animation> animations;
  std::vector<CharSpacing> charSpacings;
  [[nodiscard]] const Sprite* Find(std::string_view name) const;
};

// Palette file: "name <Name>" and one "<symbol> #RRGGBB <name> [marker shell|body light|base|dark]"
// per colour; '#' starts a comment line.
[[nodiscard]] Status ParsePalette(std::string_view text, const std::string& file, Palette& out);

// One source file appended to `set`. Problems come back with the file and line.
[[nodiscard]] Status ParseSource(std::string_view text, const std::string& file,
                                 const Palette& palette, ArtSet& set);

// Checks that need every file: animation frames exist; builds the font's width table.
[[nodiscard]] Status FinishArtSet(ArtSet& set);

// Reads <dir>/palette.txt and every <dir>/*.px in name order.
[[nodiscard]] Status LoadArtDirectory(const std::filesystem::path& dir, Palette& palette,
                                      ArtSet& set);

struct Placement {
  int x = 0;  // left column in the atlas
  int y = 0;  // top row in the atlas (rows top-down)
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // rows top-down
};

struct Atlas {
  Image image;                        // square, power-of-two size
  std::vector<Placement> placements;  // one per sprite, same order as the set's sprites
};

inline constexpr int kAtlasPadding = 1;     // transparent pixels around every sprite
inline constexpr int kMaxAtlasSize = 4096;  // pixels
inline constexpr int kPixelsPerUnit = 100;

[[nodiscard]] std::optional<Atlas> Pack(const std::vector<Sprite>& sprites,
                                        int maxSize = kMaxAtlasSize);

// The sprite table the renderer loads (sprites.json).
[[nodiscard]] std::string SpriteTableJson(const ArtSet& set, const Atlas& atlas);

// A markdown table (name, size, use) for the art README.
[[nodiscard]] std::string SpriteTableMarkdown(const ArtSet& set);

struct SheetOptions {
  int scale = 4;                      // screen pixels per art pixel
  std::vector<std::string> prefixes;  // only sprites whose name starts with one; empty = all
  bool labels = true;                 // names under the sprites, in the game's own font
  std::optional<Rgba> shellColour;    // recolour the markers as the game's material does
  std::optional<Rgba> bodyColour;
  Rgba background{0x26, 0x2b, 0x44, 0xff};
  int maxWidth = 480;  // art pixels before scaling
};

// A sheet of sprites laid out in rows for looking at the art.
[[nodiscard]] Image RenderSheet(const ArtSet& set, const Palette& palette,
                                const SheetOptions& options);

// The PNG bytes of an image (`path` only names it in a problem).
[[nodiscard]] Status EncodePng(const std::filesystem::path& path, const Image& image,
                               std::string& bytes);

struct OutputFile {
  std::filesystem::path path;
  std::string bytes;
};
// Writes every file or none: all go to temporary files first, then each is renamed over its
// target.
[[nodiscard]] Status WriteFilesTogether(const std::vector<OutputFile>& files);

// Writes a PNG through a temporary file so a failed write leaves the old file in place.
[[nodiscard]] Status WritePng(const std::filesystem::path& path, const Image& image);
[[nodiscard]] Status WriteText(const std::filesystem::path& path, std::string_view text);

}  // namespace qm::pixelart
