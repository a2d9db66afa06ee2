/*
 * Turns the JSON text of a tile map into a TiledMap, or into one error message that says where the
 * trouble is. LoadTiledMap reads the bytes and passes them to ParseTiledMap, which parses them,
 * refuses deep nesting and then walks the document: the sizes first, then the map's properties,
 * the tilesets and the layers. One Reader makes that walk and holds the first problem met; its
 * methods return empty or partial values after a failure, so ok() has to be asked before a result
 * is kept. A map is returned only when the whole walk went without a problem.
 */
#include "platform/tiles/tiles.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace qm {
namespace {

using nlohmann::json;

// Deeper than any map; a document nested further is refused before it costs anything.
constexpr int kMaxDepth = 64;
// Large enough for any map; small enough that a corrupt size cannot ask for gigabytes.
constexpr double kMaxCells = 1 << 20;
// A tile id without its flip bits fits 28 bits.
constexpr double kMaxTileId = 0x0FFFFFFF;

// "line L, column C" of a 1-based byte offset.
std::string Place(std::string_view text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's message without its own prefix and place: "syntax error while parsing value -
// invalid literal; last read: 'tru}'".
std::string Reason(const json::exception& e) {
  std::string what = e.what();
  // Cuts in two steps: first the bracketed exception name up to "] ", then, for parse errors only,
  // the place up to the first ": ". Other exceptions keep all the text after the bracket.
  if (const size_t id = what.find("] "); id != std::string::npos) what = what.substr(id + 2);
  if (what.rfind("parse error", 0) == 0) {
    if (const size_t colon = what.find(": "); colon != std::string::npos) {
      what = what.substr(colon + 2);
    }
  }
  return what;
}

// Reads one element; the first problem wins, later reads stop.
struct Reader {
  std::string problem;
  bool ok() const { return problem.empty(); }
  void Fail(const std::string& where, const std::string& reason) {
    if (problem.empty()) problem = where + ": " + reason;
  }

  // A missing optional member gives null and no problem, but a wrong type is a problem even when
  // the member is optional. The pointer leads into the document and lasts only as long as it does.
  const json* Member(const json& obj, const char* key, json::value_t type, const std::string& where,
                     bool required) {
    const auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) Fail(where, std::string("missing \"") + key + "\"");
      return nullptr;
    }
    // Asking for number_float means any number, since the parser stores 32 as an integer and 32.0
    // as a float. Other types must match exactly.
    if (it->type() != type && !(type == json::value_t::number_float && it->is_number())) {
      Fail(where, std::string("\"") + key + "\" has the wrong type");
      return nullptr;
    }
    return &*it;
  }
  // A missing member and an empty text look the same to the caller.
  std::string String(const json& obj, const char* key, const std::string& where) {
    const json* v = Member(obj, key, json::value_t::string, where, false);
    return v ? v->get<std::string>() : std::string();
  }
  // An empty result means either an absent optional member or a failure; only ok() tells them
  // apart.
  std::optional<double> Number(const json& obj, const char* key, const std::string& where,
                               bool required) {
    const json* v = Member(obj, key, json::value_t::number_float, where, required);
    if (!v) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) {
      Fail(where, std::string("\"") + key + "\" is not a finite number");
      return std::nullopt;
    }
    return d;
  }
  // A whole number in [lo, hi].
  std::optional<double> Whole(const json& obj, const char* key, const std::string& where,
                              bool required, double lo, double hi) {
    const std::optional<double> d = Number(obj, key, where, required);
    if (!d) return std::nullopt;
    // The test is on the value and not on how it is written: 3.0 passes and 3.5 does not.
    if (*d < lo || *d > hi || *d != std::floor(*d)) {
      Fail(where, std::string("\"") + key + "\" is not a whole number from " +
                      std::to_string(static_cast<long long>(lo)) + " to " +
                      std::to_string(static_cast<long long>(hi)));
      return std::nullopt;
    }
    return d;
  }

  // "class" is read only when "type" is absent or empty, so "type" wins when both are filled in.
  std::string TypeOf(const json& obj, const std::string& where) {
    std::string type = String(obj, "type", where);
    if (type.empty()) type = String(obj, "class", where);
    return type;
  }

  // After a failure the list holds the properties read so far; callers must ask ok() before they
  // keep it.
  TiledProperties Properties(const json& obj, const std::string& where) {
    TiledProperties out;
    const json* props = Member(obj, "properties", json::value_t::array, where, false);
    if (!props) return out;
    for (const json& p : *props) {
      if (!p.is_object()) {
        Fail(where, "a property is not an object");
        return out;
      }
      TiledProperty prop;
      prop.name = String(p, "name", where);
      const std::string pwhere = where + ", property \"" + prop.name + "\"";
      const auto value = p.find("value");
      if (value == p.end()) {
        Fail(pwhere, "has no value");
      } else if (value->is_boolean()) {
        prop.value = value->get<bool>();
      } else if (value->is_number()) {
        // Whole numbers become doubles too, so 3 and 3.0 give the same property value.
        const double d = value->get<double>();
        if (!std::isfinite(d)) Fail(pwhere, "is not a finite number");
        prop.value = d;
      } else if (value->is_string()) {
        prop.value = value->get<std::string>();
      } else {
        Fail(pwhere, "is neither a bool, a number nor a text");
      }
      // One check covers the name and the value, so a half-read property is not added.
      if (!ok()) return out;
      out.items.push_back(std::move(prop));
    }
    return out;
  }

  void Tileset(const json& ts, TiledMap& map) {
    // The number is the count of tilesets already kept. It equals the position in the array
    // because reading stops at the first tileset that fails.
    const std::string where = "tileset " + std::to_string(map.tilesets.size());
    if (!ts.is_object()) return Fail(where, "is not an object");
    TiledTileset out;
    // Only the presence of "source" is noted: the tiles read below are those written in the map
    // document itself.
    out.external = ts.contains("source");
    const std::optional<double> firstgid = Whole(ts, "firstgid", where, true, 1, kMaxTileId);
    if (!firstgid) return;
    out.firstgid = static_cast<uint32_t>(*firstgid);
    if (const json* tiles = Member(ts, "tiles", json::value_t::array, where, false)) {
      for (const json& tile : *tiles) {
        if (!tile.is_object()) return Fail(where, "a tile is not an object");
        // The upper limit keeps firstgid + id within 28 bits: with firstgid 1 the highest id is
        // 268435454.
        const std::optional<double> id =
            Whole(tile, "id", where + ", tile", true, 0, kMaxTileId - *firstgid);
        if (!id) return;
        TiledTile t;
        t.id = static_cast<uint32_t>(*id);
        const std::string twhere = where + ", tile " + std::to_string(t.id);
        t.type = TypeOf(tile, twhere);
        t.properties = Properties(tile, twhere);
        if (!ok()) return;
        out.tiles.push_back(std::move(t));
      }
    }
    // Member gives null both for absent tiles, which is fine, and for tiles of the wrong type, so
    // ok() decides here.
    if (ok()) map.tilesets.push_back(std::move(out));
  }

  void ReadObject(const json& obj, const std::string& layerWhere, TiledLayer& layer) {
    if (!obj.is_object()) return Fail(layerWhere, "an object is not an object");
    TiledObject o;
    // The id only names the object in messages: one that is not a whole number is left out.
    if (const auto id = obj.find("id"); id != obj.end() && id->is_number()) {
      const double d = id->get<double>();
      // A double holds every whole number up to 1e15 exactly, so the cast loses nothing. An id of
      // -1 or 2.5 stays unset, and messages call the object "?".
      if (d >= 0 && d <= 1e15 && d == std::floor(d)) o.id = static_cast<uint64_t>(d);
    }
    const std::string where =
        layerWhere + ", object " + (o.id ? std::to_string(*o.id) : std::string("?"));
    o.name = String(obj, "name", where);
    o.type = TypeOf(obj, where);
    const std::optional<double> x = Number(obj, "x", where, true);
    const std::optional<double> y = Number(obj, "y", where, true);
    // A missing size counts as 0, unlike x and y, which are required.
    o.width = Number(obj, "width", where, false).value_or(0);
    o.height = Number(obj, "height", where, false).value_or(0);
    o.properties = Properties(obj, where);
    // Must come before x and y are dereferenced: both are required, so ok() here proves that both
    // hold a value.
    if (!ok()) return;
    o.x = *x;
    o.y = *y;
    if (o.width < 0 || o.height < 0) return Fail(where, "negative size");
    layer.objects.push_back(std::move(o));
  }

  void Layer(const json& l, TiledMap& map) {
    if (!l.is_object())
      return Fail("layer " + std::to_string(map.layers.size()), "is not an object");
    TiledLayer out;
    // Until the name is read, messages can only give the layer's number; after this line they use
    // the name.
    out.name = String(l, "name", "layer " + std::to_string(map.layers.size()));
    const std::string where = "layer \"" + out.name + "\"";
    out.type = String(l, "type", where);
    out.encoding = String(l, "encoding", where);
    out.properties = Properties(l, where);
    if (!ok()) return;
    if (out.type == "tilelayer") {
      // Comes before "data" is read, so a layer in another encoding gets this advice and not a
      // complaint about the type of its data. A missing encoding is accepted like "csv".
      if (!out.encoding.empty() && out.encoding != "csv")
        return Fail(where, "save tile layers as CSV");
      const json* data = Member(l, "data", json::value_t::array, where, true);
      if (!data) return;
      out.data.reserve(data->size());
      for (size_t i = 0; i < data->size(); ++i) {
        const json& cell = (*data)[i];
        // A cell that is not a number becomes -1 and fails the range test below, so one test and
        // one message serve both cases.
        const double d = cell.is_number() ? cell.get<double>() : -1;
        if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d)) {
          return Fail(where, "cell " + std::to_string(i) + " is not a tile id");
        }
        // The full 32 bits are kept, flip bits included: 2147483649 is stored as 0x80000001, and
        // users of the data must mask the flips off themselves.
        out.data.push_back(static_cast<uint32_t>(d));
      }
    } else if (out.type == "objectgroup") {
      const json* objects = Member(l, "objects", json::value_t::array, where, true);
      if (!objects) return;
      for (const json& obj : *objects) {
        ReadObject(obj, where, out);
        if (!ok()) return;
      }
    }
    // Layers of other types arrive here as well and are kept with their name, type and properties
    // but without cells or objects.
    map.layers.push_back(std::move(out));
  }
};

}  // namespace

// The first of several properties with the same name wins. The pointer leads into items and is
// void once that list changes; null means there is no such property.
const TiledProperty* TiledProperties::Find(std::string_view name) const {
  for (const TiledProperty& p : items) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::optional<TiledMap> ParseTiledMap(std::string_view text, const std::string& sourceName,
                                      std::string* error) {
  // The caller may pass no error string; a given one is written only on failure and is left alone
  // on success.
  auto fail = [&](const std::string& reason) -> std::optional<TiledMap> {
    if (error) *error = sourceName + ": " + reason;
    return std::nullopt;
  };
  bool tooDeep = false;
  json doc;
  try {
    // Once tooDeep is set, the callback refuses every later value as well, so nothing more is
    // stored. Depth 64 still passes and 65 does not.
    doc = json::parse(text.begin(), text.end(), [&tooDeep](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) tooDeep = true;
      return !tooDeep;
    });
  } catch (const json::parse_error& e) {
    return fail(Place(text, e.byte) + ": " + Reason(e));
  } catch (const json::exception& e) {  // a number beyond a double: no place is known
    return fail(Reason(e));
  }
  // The parser raises no error for refused values, so the flag must be asked before doc is looked
  // at; what is left in doc could otherwise be reported as some other fault.
  if (tooDeep) return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  if (!doc.is_object()) return fail("the document is not a map object");

  Reader r;
  TiledMap map;
  map.type = r.String(doc, "type", "map");
  map.orientation = r.String(doc, "orientation", "map");
  if (const json* inf = r.Member(doc, "infinite", json::value_t::boolean, "map", false)) {
    map.infinite = inf->get<bool>();
  }
  const std::optional<double> w = r.Whole(doc, "width", "map", true, 1, kMaxCells);
  const std::optional<double> h = r.Whole(doc, "height", "map", true, 1, kMaxCells);
  const std::optional<double> tw = r.Whole(doc, "tilewidth", "map", true, 1, 4096);
  const std::optional<double> th = r.Whole(doc, "tileheight", "map", true, 1, 4096);
  // The one check for all the reads above, needed before w, h, tw and th are dereferenced.
  if (!r.ok()) return fail(r.problem);
  // Each side may pass alone and the product still be too large: 2000 x 1000 is 2000000, above the
  // limit of 1048576. Multiplying as doubles keeps two sides of 1048576 from overflowing an int.
  if (*w * *h > kMaxCells)
    return fail("map: more than " + std::to_string(int(kMaxCells)) + " cells");
  map.width = static_cast<int>(*w);
  map.height = static_cast<int>(*h);
  map.tileWidth = static_cast<int>(*tw);
  map.tileHeight = static_cast<int>(*th);
  map.properties = r.Properties(doc, "map");
  if (const json* tilesets = r.Member(doc, "tilesets", json::value_t::array, "map", true)) {
    for (const json& ts : *tilesets) {
      r.Tileset(ts, map);
      if (!r.ok()) break;
    }
  }
  // A problem in the map's properties or in a tileset ends the reading here, so layers are read
  // only after sound tilesets.
  if (r.ok()) {
    if (const json* layers = r.Member(doc, "layers", json::value_t::array, "map", true)) {
      for (const json& l : *layers) {
        r.Layer(l, map);
        if (!r.ok()) break;
      }
    }
  }
  if (!r.ok()) return fail(r.problem);
  return map;
}

std::optional<TiledMap> LoadTiledMap(const std::string& path, std::string* error) {
  // Binary mode keeps the byte offsets that Place counts the same as in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return std::nullopt;
  }
  // An empty file goes on as empty text and is refused by the parser, so it needs no case of its
  // own.
  std::ostringstream text;
  text << in.rdbuf();
  return ParseTiledMap(text.str(), path, error);
}

}  // namespace qm
