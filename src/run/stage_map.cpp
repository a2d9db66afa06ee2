#include "run/stage_map.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "run/detail/json.h"

namespace qm {
namespace {

constexpr int kTilePixels = 16;
constexpr float kWorldUnitsPerPixel = 0.01f;
constexpr uint32_t kGidFlags = 0xF0000000u;
// Large enough for any stage; small enough that a corrupt size cannot ask for gigabytes.
constexpr int kMaxCells = 1 << 20;
// A tile id with the flip flags cleared fits 28 bits.
constexpr double kMaxGid = 0x0FFFFFFF;
// What one drop may pay: more points than the score display holds, or more power than a
// stack of many units, is a typing mistake in the map.
constexpr int kMaxDropPoints = 99999;
constexpr int kMaxDropPower = 100;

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

// Collects the first problem; later checks stop once one is found.
struct Reader {
  std::string problem;
  bool ok() const { return problem.empty(); }
  void Fail(std::string message) {
    if (problem.empty()) problem = std::move(message);
  }

  const json::Value* Member(const json::Value& obj, std::string_view key, json::Kind kind,
                            std::string_view where) {
    const json::Value* v = obj.Find(key);
    if (!v || v->kind() != kind) {
      Fail(std::string(where) + ": missing or wrong \"" + std::string(key) + "\"");
      return nullptr;
    }
    return v;
  }
  std::optional<double> Number(const json::Value& obj, std::string_view key, std::string_view where,
                               std::optional<double> fallback = std::nullopt) {
    const json::Value* v = obj.Find(key);
    if (!v) {
      if (!fallback) Fail(std::string(where) + ": missing \"" + std::string(key) + "\"");
      return fallback;
    }
    if (!v->isNumber() || !std::isfinite(v->asNumber())) {
      Fail(std::string(where) + ": \"" + std::string(key) + "\" is not a number");
      return std::nullopt;
    }
    return v->asNumber();
  }
};

std::string TypeOf(const json::Value& obj) {
  // Tiled 1.9 wrote an object's class as "class"; every other version as "type".
  if (const json::Value* t = obj.Find("type"); t && t->isString() && !t->asString().empty()) {
    return t->asString();
  }
  if (const json::Value* c = obj.Find("class"); c && c->isString()) return c->asString();
  return {};
}

const json::Value* Property(const json::Value& obj, std::string_view name) {
  const json::Value* props = obj.Find("properties");
  if (!props || !props->isArray()) return nullptr;
  for (const json::Value& p : props->items()) {
    const json::Value* n = p.Find("name");
    if (n && n->isString() && n->asString() == name) return p.Find("value");
  }
  return nullptr;
}

std::optional<int> IntProperty(Reader& r, const json::Value& obj, std::string_view name,
                               std::string_view where) {
  const json::Value* v = Property(obj, name);
  if (!v) return std::nullopt;
  if (!v->isNumber() || v->asNumber() != std::floor(v->asNumber()) ||
      std::fabs(v->asNumber()) > 1e6) {
    r.Fail(std::string(where) + ": property \"" + std::string(name) + "\" is not a whole number");
    return std::nullopt;
  }
  return static_cast<int>(v->asNumber());
}

bool WholeIn(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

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

const StageTileLayer* StageMap::solidLayer() const {
  for (const StageTileLayer& l : layers) {
    if (l.solid) return &l;
  }
  return nullptr;
}

bool StageMap::IsSolid(int x, int y) const {
  const StageTileLayer* s = solidLayer();
  if (!s || x < 0 || y < 0 || x >= width || y >= height) return false;
  return s->cells[static_cast<size_t>(y * width + x)] >= 0;
}

std::optional<StageMap> ParseStageMap(std::string_view text, const std::string& sourceName,
                                      std::string* error) {
  auto fail = [&](const std::string& reason) -> std::optional<StageMap> {
    if (error) *error = sourceName + ": " + reason;
    return std::nullopt;
  };

  json::ParseError pe;
  std::optional<json::Value> doc = json::Parse(text, &pe);
  if (!doc) {
    return fail("line " + std::to_string(pe.line) + ", column " + std::to_string(pe.column) + ": " +
                pe.message);
  }
  if (!doc->isObject()) return fail("the document is not a map object");

  Reader r;
  const json::Value& root = *doc;
  if (const json::Value* t = root.Find("type"); t && (!t->isString() || t->asString() != "map")) {
    return fail("not a Tiled map (\"type\" is not \"map\")");
  }
  if (const json::Value* o = root.Find("orientation");
      o && (!o->isString() || o->asString() != "orthogonal")) {
    return fail("only orthogonal maps are stages");
  }
  if (const json::Value* inf = root.Find("infinite"); inf && inf->isBool() && inf->asBool()) {
    return fail("infinite maps are not stages; save it with a fixed size");
  }

  StageMap map;
  map.name = Stem(sourceName);
  const std::optional<double> w = r.Number(root, "width", "map");
  const std::optional<double> h = r.Number(root, "height", "map");
  const std::optional<double> tw = r.Number(root, "tilewidth", "map");
  const std::optional<double> th = r.Number(root, "tileheight", "map");
  if (!r.ok()) return fail(r.problem);
  if (*w < 1 || *h < 1 || *w != std::floor(*w) || *h != std::floor(*h) || *w * *h > kMaxCells) {
    return fail("bad map size");
  }
  if (*tw != kTilePixels || *th != kTilePixels) return fail("tiles must be 16 x 16 pixels");
  map.width = static_cast<int>(*w);
  map.height = static_cast<int>(*h);
  map.cellSize = kTilePixels * kWorldUnitsPerPixel;

  if (const json::Value* d = Property(root, "difficulty")) {
    std::optional<DifficultyLevel> level =
        d->isString() ? ParseDifficulty(d->asString()) : std::nullopt;
    if (!level) return fail("property \"difficulty\" must be Flat, Easy, Medium or Hard");
    map.difficulty = *level;
  }

  // gid -> tile kind index, from the embedded tilesets.
  std::unordered_map<uint32_t, int16_t> kindOfGid;
  const json::Value* tilesets = r.Member(root, "tilesets", json::Kind::Array, "map");
  if (!tilesets) return fail(r.problem);
  for (const json::Value& ts : tilesets->items()) {
    if (!ts.isObject()) return fail("a tileset entry is not an object");
    if (ts.Find("source")) return fail("external tilesets are not read; embed the tileset");
    const std::optional<double> firstgid = r.Number(ts, "firstgid", "tileset");
    if (!r.ok()) return fail(r.problem);
    if (!WholeIn(*firstgid, 1, kMaxGid)) return fail("tileset \"firstgid\" is not a tile id");
    const json::Value* tiles = ts.Find("tiles");
    if (!tiles) continue;
    if (!tiles->isArray()) return fail("tileset \"tiles\" is not an array");
    for (const json::Value& tile : tiles->items()) {
      const std::optional<double> id = r.Number(tile, "id", "tileset tile");
      if (!r.ok()) return fail(r.problem);
      if (!WholeIn(*id, 0, kMaxGid - *firstgid)) {
        return fail("tileset tile \"id\" is not a tile id within the tileset");
      }
      const std::string kind = TypeOf(tile);
      const int index = StageTileKindIndex(kind);
      const uint32_t gid = static_cast<uint32_t>(*firstgid + *id);
      if (index < 0) {
        return fail("tile " + std::to_string(gid) + " has the unknown tile type \"" + kind + "\"");
      }
      kindOfGid[gid] = static_cast<int16_t>(index);
    }
  }

  const json::Value* layers = r.Member(root, "layers", json::Kind::Array, "map");
  if (!layers) return fail(r.problem);
  const size_t cellCount = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  for (const json::Value& layer : layers->items()) {
    const std::string type = layer.Find("type") && layer.Find("type")->isString()
                                 ? layer.Find("type")->asString()
                                 : std::string();
    const std::string name = layer.Find("name") && layer.Find("name")->isString()
                                 ? layer.Find("name")->asString()
                                 : std::string();
    const std::string where = "layer \"" + name + "\"";
    if (type == "tilelayer") {
      if (layer.Find("encoding") && layer.Find("encoding")->isString() &&
          layer.Find("encoding")->asString() != "csv") {
        return fail(where + ": save tile layers as CSV");
      }
      const json::Value* data = r.Member(layer, "data", json::Kind::Array, where);
      if (!data) return fail(r.problem);
      if (data->items().size() != cellCount) {
        return fail(where + ": has " + std::to_string(data->items().size()) +
                    " cells, the map needs " + std::to_string(cellCount));
      }
      StageTileLayer out;
      out.name = name;
      const json::Value* solid = Property(layer, "solid");
      out.solid = (solid && solid->isBool() && solid->asBool()) || name == "Solid";
      out.cells.assign(cellCount, -1);
      for (size_t i = 0; i < cellCount; ++i) {
        const json::Value& cell = data->items()[i];
        if (!cell.isNumber() || cell.asNumber() < 0 || cell.asNumber() > 4294967295.0) {
          return fail(where + ": cell " + std::to_string(i) + " is not a tile id");
        }
        const uint32_t gid = static_cast<uint32_t>(cell.asNumber()) & ~kGidFlags;
        if (gid == 0) continue;
        auto it = kindOfGid.find(gid);
        if (it == kindOfGid.end()) {
          return fail(where + ": cell " + std::to_string(i) + " names tile " + std::to_string(gid) +
                      ", which has no tile type");
        }
        // Tiled stores rows from the top; the game counts them from the bottom.
        const size_t col = i % static_cast<size_t>(map.width);
        const size_t row = i / static_cast<size_t>(map.width);
        const size_t fromBottom = static_cast<size_t>(map.height) - 1 - row;
        out.cells[fromBottom * static_cast<size_t>(map.width) + col] = it->second;
      }
      map.layers.push_back(std::move(out));
    } else if (type == "objectgroup") {
      const json::Value* objects = r.Member(layer, "objects", json::Kind::Array, where);
      if (!objects) return fail(r.problem);
      for (const json::Value& obj : objects->items()) {
        const std::string kind = TypeOf(obj);
        const std::string objName =
            obj.Find("name") && obj.Find("name")->isString() ? obj.Find("name")->asString() : "";
        const std::string owhere =
            where + ", object " +
            (obj.Find("id") && obj.Find("id")->isNumber() &&
                     WholeIn(obj.Find("id")->asNumber(), 0, 1e15)
                 ? std::to_string(static_cast<long long>(obj.Find("id")->asNumber()))
                 : std::string("?"));
        StageObject o;
        o.name = objName;
        if (kind == "StageTrigger")
          o.type = StageObjectType::StageTrigger;
        else if (kind == "WaterDrop")
          o.type = StageObjectType::WaterDrop;
        else if (kind == "TutorialZone")
          o.type = StageObjectType::TutorialZone;
        else
          return fail(owhere + ": unknown object type \"" + kind + "\"");
        const std::optional<double> x = r.Number(obj, "x", owhere);
        const std::optional<double> y = r.Number(obj, "y", owhere);
        const std::optional<double> ow = r.Number(obj, "width", owhere, 0.0);
        const std::optional<double> oh = r.Number(obj, "height", owhere, 0.0);
        if (!r.ok()) return fail(r.problem);
        if (*ow < 0 || *oh < 0) return fail(owhere + ": negative size");
        // Far beyond any stage, and beyond what the world's floats hold to a pixel.
        constexpr double kFarthestPx = 1e6;
        if (std::fabs(*x) > kFarthestPx || std::fabs(*y) > kFarthestPx || *ow > kFarthestPx ||
            *oh > kFarthestPx) {
          return fail(owhere + ": lies far outside the map");
        }
        const double mapHeightPx = static_cast<double>(map.height) * kTilePixels;
        o.size = {static_cast<float>(*ow * kWorldUnitsPerPixel),
                  static_cast<float>(*oh * kWorldUnitsPerPixel)};
        o.center = {static_cast<float>((*x + *ow / 2) * kWorldUnitsPerPixel),
                    static_cast<float>((mapHeightPx - (*y + *oh / 2)) * kWorldUnitsPerPixel)};
        if (o.type == StageObjectType::WaterDrop) {
          const std::optional<int> points = IntProperty(r, obj, "points", owhere);
          const std::optional<int> power = IntProperty(r, obj, "power", owhere);
          if (!r.ok()) return fail(r.problem);
          if (!points || !power) return fail(owhere + ": a water drop needs points and power");
          if (*points < 0 || *points > kMaxDropPoints || *power < 0 || *power > kMaxDropPower) {
            return fail(owhere + ": a water drop pays 0 to " + std::to_string(kMaxDropPoints) +
                        " points and 0 to " + std::to_string(kMaxDropPower) + " power");
          }
          o.points = *points;
          o.power = *power;
        } else if (o.type == StageObjectType::StageTrigger ||
                   o.type == StageObjectType::TutorialZone) {
          if (o.size.x <= 0 || o.size.y <= 0) return fail(owhere + ": a zone needs a size");
        }
        if (const json::Value* step = Property(obj, "step")) {
          if (!step->isString() || step->asString().empty())
            return fail(owhere + ": property \"step\" must name a step");
          const StageStepKind* kind = FindStageStep(step->asString());
          if (!kind) return fail(owhere + ": unknown step \"" + step->asString() + "\"");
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
    } else if (type == "group" || type == "imagelayer") {
      return fail(where + ": " + type + " layers are not read in stages");
    } else {
      return fail(where + ": unknown layer type \"" + type + "\"");
    }
  }
  if (!map.solidLayer()) return fail("no solid tile layer (name it \"Solid\")");
  return map;
}

std::optional<StageMap> LoadStageMap(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseStageMap(text.str(), path, error);
}

}  // namespace qm
