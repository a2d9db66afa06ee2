/*
 * Turns a map drawn in Tiled into a StageMap that stages can be built from, refusing it at the
 * first thing it does not know. Text and files both go through the Tiled reader and then
 * StageFromTiledMap, which checks the map's own settings, ties tile numbers to kinds, and converts
 * layers and objects in file order. Tiled counts rows and pixels from the top and the result
 * counts them from the bottom, so cells and object centres are both flipped here. A failure
 * returns nullopt with a reason, and the half-built map is dropped.
 */
#include "run/stage_map.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/tiles/tiles.h"

namespace qm {
namespace {

constexpr int kTilePixels = 16;
// Large enough for any stage; small enough that a corrupt size cannot ask for gigabytes.
constexpr int kMaxCells = 1 << 20;
// What one drop may pay: more points than the score display holds, or more power than a
// stack of many units, is a typing mistake in the map.
constexpr int kMaxDropPoints = 99999;
constexpr int kMaxDropPower = 100;

// Both families take the suffixes in the same order, so an index is the suffix's place, plus 21
// for the second family: "Tiles_Ground_Top" is 1 and "Tiles_Hard_Top" is 22. Map cells hold these
// indices, and the stage template looks sprites up by the same names.
std::vector<std::string> MakeTileKinds() {
  static constexpr const char* kSuffixes[] = {"TopLeft",
                                              "Top",
                                              "TopRight",
                                              "Left",
                                              "Fill",
                                              "Right",
                                              "BottomLeft",
                                              "Bottom",
                                              "BottomRight",
                                              "TopSingle",
                                              "Single",
                                              "Column",
                                              "ColumnBottom",
                                              "InnerTopLeft",
                                              "InnerTopRight",
                                              "InnerBottomLeft",
                                              "InnerBottomRight",
                                              "PlatformLeft",
                                              "Platform",
                                              "PlatformRight",
                                              "PlatformSingle"};
  std::vector<std::string> kinds;
  for (const char* family : {"Tiles_Ground_", "Tiles_Hard_"}) {
    for (const char* suffix : kSuffixes) kinds.push_back(std::string(family) + suffix);
  }
  return kinds;
}

// NaN fails the comparisons and an infinity falls outside finite bounds, so neither gets through;
// 3.0 passes and 3.5 does not.
bool WholeIn(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

// A whole-number property, or nullopt (absent, or not whole: then `bad` is set).
std::optional<int> IntProperty(const TiledProperties& props, std::string_view name, bool& bad) {
  const TiledProperty* p = props.Find(name);
  if (!p) return std::nullopt;
  const double* d = p->asNumber();
  // The range keeps the cast to int below in bounds. `bad` is set here but not cleared, so the
  // caller must start it as false.
  if (!d || !WholeIn(*d, -1e6, 1e6)) {
    bad = true;
    return std::nullopt;
  }
  return static_cast<int>(*d);
}

std::string Stem(const std::string& sourceName) {
  return std::filesystem::path(sourceName).stem().string();
}

}  // namespace

const std::vector<std::string>& StageTileKinds() {
  static const std::vector<std::string> kinds = MakeTileKinds();
  return kinds;
}

int StageTileKindIndex(std::string_view name) {
  const std::vector<std::string>& kinds = StageTileKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == name) return static_cast<int>(i);
  }
  return -1;
}

const StageStepKind* FindStageStep(std::string_view name) {
  for (const StageStepKind& kind : kStageSteps) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

// With several solid layers the first in draw order wins, and IsSolid looks at no other. The
// pointer goes into `layers` and may dangle once that vector grows or the map is gone.
const StageTileLayer* StageMap::solidLayer() const {
  for (const StageTileLayer& l : layers) {
    if (l.solid) return &l;
  }
  return nullptr;
}

// Cells outside the map count as empty, and so does every cell of a map with no solid layer. Rows
// count from the bottom: in a map 10 wide, cell (3, 2) is index 23.
bool StageMap::IsSolid(int x, int y) const {
  const StageTileLayer* s = solidLayer();
  if (!s || x < 0 || y < 0 || x >= width || y >= height) return false;
  return s->cells[static_cast<size_t>(y * width + x)] >= 0;
}

std::optional<StageMap> ParseStageMap(std::string_view text, const std::string& sourceName,
                                      std::string* error) {
  std::string problem;
  std::optional<TiledMap> tiled = ParseTiledMap(text, sourceName, &problem);
  if (!tiled) {
    if (error) *error = problem;
    return std::nullopt;
  }
  return StageFromTiledMap(*tiled, sourceName, error);
}

std::optional<StageMap> StageFromTiledMap(const TiledMap& tiled, const std::string& sourceName,
                                          std::string* error) {
  // Puts the source name in front, so the reasons below need only say what is wrong; with a null
  // `error` the text is dropped.
  auto fail = [&](const std::string& reason) -> std::optional<StageMap> {
    if (error) *error = sourceName + ": " + reason;
    return std::nullopt;
  };
  if (!tiled.type.empty() && tiled.type != "map") {
    return fail("not a Tiled map (\"type\" is not \"map\")");
  }
  if (!tiled.orientation.empty() && tiled.orientation != "orthogonal") {
    return fail("only orthogonal maps are stages");
  }
  if (tiled.infinite) return fail("infinite maps are not stages; save it with a fixed size");
  if (tiled.width * tiled.height > kMaxCells) return fail("bad map size");
  if (tiled.tileWidth != kTilePixels || tiled.tileHeight != kTilePixels) {
    return fail("tiles must be 16 x 16 pixels");
  }

  StageMap map;
  map.name = Stem(sourceName);
  map.width = tiled.width;
  map.height = tiled.height;
  map.cellSize = kTilePixels * kWorldUnitsPerPixel;

  // Without the property the stage stays Flat; a value that is not text or not a known name is
  // refused rather than taken as Flat.
  if (const TiledProperty* d = tiled.properties.Find("difficulty")) {
    std::optional<DifficultyLevel> level =
        d->asString() ? ParseDifficulty(*d->asString()) : std::nullopt;
    if (!level) return fail("property \"difficulty\" must be Flat, Easy, Medium or Hard");
    map.difficulty = *level;
  }

  // gid -> tile kind index, from the embedded tilesets.
  std::unordered_map<uint32_t, int16_t> kindOfGid;
  // Cells name tiles by gid, the tileset's firstgid plus the tile's own id: firstgid 43 and id 2
  // give 45. A listed tile with an unknown type fails the map even when no cell uses it.
  for (const TiledTileset& ts : tiled.tilesets) {
    if (ts.external) return fail("external tilesets are not read; embed the tileset");
    for (const TiledTile& tile : ts.tiles) {
      const int index = StageTileKindIndex(tile.type);
      const uint32_t gid = ts.firstgid + tile.id;
      if (index < 0) {
        return fail("tile " + std::to_string(gid) + " has the unknown tile type \"" + tile.type +
                    "\"");
      }
      kindOfGid[gid] = static_cast<int16_t>(index);
    }
  }

  const size_t cellCount = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  for (const TiledLayer& layer : tiled.layers) {
    const std::string where = "layer \"" + layer.name + "\"";
    if (layer.type == "tilelayer") {
      if (layer.data.size() != cellCount) {
        return fail(where + ": has " + std::to_string(layer.data.size()) +
                    " cells, the map needs " + std::to_string(cellCount));
      }
      StageTileLayer out;
      out.name = layer.name;
      const TiledProperty* solid = layer.properties.Find("solid");
      // Either sign is enough: a layer named "Solid" is solid even if its property says false.
      out.solid = (solid && solid->asBool() && *solid->asBool()) || layer.name == "Solid";
      out.cells.assign(cellCount, -1);
      for (size_t i = 0; i < cellCount; ++i) {
        // The top bits of a cell carry Tiled's flip flags and must go before the lookup, or a
        // flipped tile would match no gid. The flip itself is not kept, so a mirrored tile becomes
        // its plain kind.
        const uint32_t gid = layer.data[i] & ~kTiledFlipBits;
        if (gid == 0) continue;
        auto it = kindOfGid.find(gid);
        if (it == kindOfGid.end()) {
          return fail(where + ": cell " + std::to_string(i) + " names tile " + std::to_string(gid) +
                      ", which has no tile type");
        }
        // Tiled stores rows from the top; the game counts them from the bottom.
        const size_t col = i % static_cast<size_t>(map.width);
        const size_t row = i / static_cast<size_t>(map.width);
        // In a map 4 wide and 3 high, index 1 is column 1 of the top row and lands at 2 * 4 + 1 =
        // 9. A width of zero does not reach the divisions, because there are then no cells to loop
        // over.
        const size_t fromBottom = static_cast<size_t>(map.height) - 1 - row;
        out.cells[fromBottom * static_cast<size_t>(map.width) + col] = it->second;
      }
      map.layers.push_back(std::move(out));
    } else if (layer.type == "objectgroup") {
      for (const TiledObject& obj : layer.objects) {
        const std::string owhere =
            where + ", object " + (obj.id ? std::to_string(*obj.id) : std::string("?"));
        StageObject o;
        o.name = obj.name;
        if (obj.type == "StageTrigger")
          o.type = StageObjectType::StageTrigger;
        else if (obj.type == "WaterDrop")
          o.type = StageObjectType::WaterDrop;
        else if (obj.type == "TutorialZone")
          o.type = StageObjectType::TutorialZone;
        else
          return fail(owhere + ": unknown object type \"" + obj.type + "\"");
        // Far beyond any stage, and beyond what the world's floats hold to a pixel.
        constexpr double kFarthestPx = 1e6;
        if (std::fabs(obj.x) > kFarthestPx || std::fabs(obj.y) > kFarthestPx ||
            obj.width > kFarthestPx || obj.height > kFarthestPx) {
          return fail(owhere + ": lies far outside the map");
        }
        const double mapHeightPx = static_cast<double>(map.height) * kTilePixels;
        o.size = {static_cast<float>(obj.width * kWorldUnitsPerPixel),
                  static_cast<float>(obj.height * kWorldUnitsPerPixel)};
        // Here x and y are taken as the object's upper-left corner with y pointing down, so half
        // the size is added before the flip. In a map 10 cells high (160 pixels), an object at y
        // 32 with height 16 has its centre 40 pixels from the top, hence 120 from the bottom.
        o.center = {
            static_cast<float>((obj.x + obj.width / 2) * kWorldUnitsPerPixel),
            static_cast<float>((mapHeightPx - (obj.y + obj.height / 2)) * kWorldUnitsPerPixel)};
        if (o.type == StageObjectType::WaterDrop) {
          bool bad = false;
          const std::optional<int> points = IntProperty(obj.properties, "points", bad);
          if (bad) return fail(owhere + ": property \"points\" is not a whole number");
          const std::optional<int> power = IntProperty(obj.properties, "power", bad);
          if (bad) return fail(owhere + ": property \"power\" is not a whole number");
          if (!points || !power) return fail(owhere + ": a water drop needs points and power");
          if (*points < 0 || *points > kMaxDropPoints || *power < 0 || *power > kMaxDropPower) {
            return fail(owhere + ": a water drop pays 0 to " + std::to_string(kMaxDropPoints) +
                        " points and 0 to " + std::to_string(kMaxDropPower) + " power");
          }
          o.points = *points;
          o.power = *power;
        } else if (o.type == StageObjectType::StageTrigger ||
                   o.type == StageObjectType::TutorialZone) {
          // The size becomes the trigger's box, so it must have an area. Drops skip this check
          // because their collider takes its radius from the template settings, which lets them be
          // drawn as points.
          if (o.size.x <= 0 || o.size.y <= 0) return fail(owhere + ": a zone needs a size");
        }
        if (const TiledProperty* step = obj.properties.Find("step")) {
          if (!step->asString() || step->asString()->empty())
            return fail(owhere + ": property \"step\" must name a step");
          const StageStepKind* kind = FindStageStep(*step->asString());
          if (!kind) return fail(owhere + ": unknown step \"" + *step->asString() + "\"");
          // No step has a stage trigger as its carrier, so any step named on a stage trigger fails
          // here, as does "pickup" on a tutorial zone.
          if (kind->carrier != o.type) {
            return fail(
                owhere + ": the step \"" + kind->name + "\" belongs on " +
                (kind->carrier == StageObjectType::WaterDrop ? "a water drop" : "a tutorial zone"));
          }
          o.step = kind->name;
        } else if (o.type == StageObjectType::TutorialZone) {
          return fail(owhere + ": a tutorial zone needs a \"step\" property");
        }
        map.objects.push_back(std::move(o));
      }
    } else if (layer.type == "group" || layer.type == "imagelayer") {
      return fail(where + ": " + layer.type + " layers are not read in stages");
    } else {
      return fail(where + ": unknown layer type \"" + layer.type + "\"");
    }
  }
  // Checked last because the solid layer may stand anywhere in the file. Without one, IsSolid
  // would be false everywhere and the stage would have no ground.
  if (!map.solidLayer()) return fail("no solid tile layer (name it \"Solid\")");
  return map;
}

std::optional<StageMap> LoadStageMap(const std::string& path, std::string* error) {
  std::string problem;
  std::optional<TiledMap> tiled = LoadTiledMap(path, &problem);
  if (!tiled) {
    if (error) *error = problem;
    return std::nullopt;
  }
  return StageFromTiledMap(*tiled, path, error);
}

}  // namespace qm
