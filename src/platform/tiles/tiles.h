// Tile maps as the Tiled editor saves them (JSON map format): the map's size and tile size, its
// embedded tilesets with each tile's type, its tile layers (cell ids as written, top row first)
// and object layers, and the custom properties of each. The reader checks the document's shape
// (every field of the right type, numbers finite, ids whole); what the tiles and objects mean is
// the game's business. Errors name the file, then the line and column or the element, and why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qm {

struct TiledProperty {
  std::string name;
  std::variant<bool, double, std::string> value;  // Tiled's bool; int and float; string and rest

  const bool* asBool() const { return std::get_if<bool>(&value); }
  const double* asNumber() const { return std::get_if<double>(&value); }
  const std::string* asString() const { return std::get_if<std::string>(&value); }
};

struct TiledProperties {
  std::vector<TiledProperty> items;
  // The property of that name, or null.
  const TiledProperty* Find(std::string_view name) const;
};

struct TiledTile {
  uint32_t id = 0;   // within its tileset
  std::string type;  // "type", or "class" as Tiled 1.9 wrote it
  TiledProperties properties;
};

struct TiledTileset {
  uint32_t firstgid = 1;
  bool external = false;  // a "source" file, not embedded
  std::vector<TiledTile> tiles;
};

struct TiledObject {
  std::optional<uint64_t> id;
  std::string name;
  std::string type;              // "type", or "class" as Tiled 1.9 wrote it
  double x = 0, y = 0;           // pixels from the map's top-left corner, y down
  double width = 0, height = 0;  // pixels; zero for points
  TiledProperties properties;
};

struct TiledLayer {
  std::string name;
  std::string type;      // "tilelayer", "objectgroup", "group", "imagelayer", …
  std::string encoding;  // tile layers: "" or "csv" for a plain list of ids
  std::vector<uint32_t>
      data;  // tile layers: a cell's id with its flip bits, row by row from the top
  std::vector<TiledObject> objects;  // object layers
  TiledProperties properties;
};

struct TiledMap {
  std::string type;         // "map" when given
  std::string orientation;  // "orthogonal", …; empty when not given
  bool infinite = false;
  int width = 0, height = 0;          // cells
  int tileWidth = 0, tileHeight = 0;  // pixels
  TiledProperties properties;
  std::vector<TiledTileset> tilesets;
  std::vector<TiledLayer> layers;
};

// The high bits of a cell's id that say how the tile is flipped.
inline constexpr uint32_t kTiledFlipBits = 0xF0000000u;

// nullopt with "<sourceName>: <where>: <reason>" in `error` when the text is not a map document.
[[nodiscard]] std::optional<TiledMap> ParseTiledMap(std::string_view text,
                                                    const std::string& sourceName,
                                                    std::string* error);
// The same from a file; "<path>: cannot be opened" when it cannot be read.
[[nodiscard]] std::optional<TiledMap> LoadTiledMap(const std::string& path, std::string* error);

}  // namespace qm
