// The Tiled map reader: the document's shape into plain records, flip bits kept, and every fault
// reported with the file and the line and column or the element.
#include "platform/tiles/tiles.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The first cell, 2147483650, is 0x80000002: the top flip bit plus tile number 2. One tile names
// its kind with "type" and the other with "class", so both spellings are read.
constexpr const char* kMap = R"({"type": "map", "orientation": "orthogonal", "infinite": false,
  "width": 2, "height": 1, "tilewidth": 16, "tileheight": 16,
  "properties": [{"name": "difficulty", "type": "string", "value": "Easy"}],
  "tilesets": [{"firstgid": 1, "tiles": [{"id": 0, "type": "Tiles_Ground_Top"},
                                         {"id": 1, "class": "Tiles_Ground_Fill"}]}],
  "layers": [
    {"type": "tilelayer", "name": "Solid", "data": [2147483650, 1]},
    {"type": "objectgroup", "name": "Objects", "objects": [
      {"id": 7, "name": "drop", "type": "WaterDrop", "x": 8, "y": 4,
       "properties": [{"name": "points", "type": "int", "value": 5},
                      {"name": "big", "type": "bool", "value": true}]}]}]})";

TEST(TiledMap, ReadsTheDocumentWithFlipBitsAndProperties) {
  std::string error;
  // The text is parsed from memory; "m.json" serves as the file name in messages.
  const std::optional<TiledMap> map = ParseTiledMap(kMap, "m.json", &error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->width, 2);
  EXPECT_EQ(map->tileWidth, 16);
  // ASSERT, because the next line dereferences the result.
  ASSERT_NE(map->properties.Find("difficulty"), nullptr);
  EXPECT_EQ(*map->properties.Find("difficulty")->asString(), "Easy");
  ASSERT_EQ(map->tilesets.size(), 1u);
  EXPECT_EQ(map->tilesets[0].tiles[1].type, "Tiles_Ground_Fill") << "Tiled 1.9's class";
  ASSERT_EQ(map->layers.size(), 2u);
  EXPECT_EQ(map->layers[0].data, (std::vector<uint32_t>{0x80000002u, 1u}));
  // With the flip bits masked off, the cell holds 2. Less the tileset's firstgid of 1 that is
  // local id 1, the Tiles_Ground_Fill tile.
  EXPECT_EQ(map->layers[0].data[0] & ~kTiledFlipBits, 2u);
  // at() throws on an empty list, which fails the test instead of reading past the end.
  const TiledObject& drop = map->layers[1].objects.at(0);
  EXPECT_EQ(drop.id, 7u);
  EXPECT_EQ(drop.type, "WaterDrop");
  EXPECT_EQ(drop.x, 8);
  EXPECT_EQ(*drop.properties.Find("points")->asNumber(), 5);
  EXPECT_TRUE(*drop.properties.Find("big")->asBool());
}

// Each case holds one fault and the start of the message it must give, going from broken syntax
// through the map's own fields to layers, objects and properties.
TEST(TiledMap, FaultsNameTheFileAndWhere) {
  struct Case {
    std::string text;
    std::string error;  // the start of the message
  };
  // A sound beginning with every size field present, so the only fault is in the part each case
  // appends. It ends in a comma, and the case closes the brace.
  const std::string head = R"({"width": 1, "height": 1, "tilewidth": 16, "tileheight": 16, )";
  const Case cases[] = {
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "m.json: line 3, column 7: syntax error"},
      {"[1, 2", "m.json: line 1, column 6: syntax error"},
      {"{\"a\": tru}", "m.json: line 1, column 10: syntax error"},
      {"[1]", "m.json: the document is not a map object"},
      {std::string(200, '[') + std::string(200, ']'), "m.json: nesting deeper than 64 levels"},
      {R"({"width": 1, "height": 1, "tilewidth": 16})", "m.json: map: missing \"tileheight\""},
      {R"({"width": 1e400, "height": 1})", "m.json: number overflow parsing '1e400'"},
      {R"({"width": -3, "height": 1, "tilewidth": 16, "tileheight": 16})",
       "m.json: map: \"width\" is not a whole number"},
      {head + R"("tilesets": [], "layers": [{"type": "tilelayer", "name": "L", "data": [1.5]}]})",
       "m.json: layer \"L\": cell 0 is not a tile id"},
      {head + R"("tilesets": [], "layers": [{"type": "tilelayer", "name": "L", "data": 3}]})",
       "m.json: layer \"L\": \"data\" has the wrong type"},
      {head + R"("tilesets": [{"firstgid": 0}], "layers": []})",
       "m.json: tileset 0: \"firstgid\" is not a whole number"},
      {head + R"("tilesets": [], "layers": [{"type": "objectgroup", "name": "O", "objects": [
          {"id": 3, "x": 1}]}]})",
       "m.json: layer \"O\", object 3: missing \"y\""},
      {head + R"("tilesets": [], "layers": [{"type": "objectgroup", "name": "O", "objects": [
          {"id": 3, "x": 1, "y": 1, "properties": [{"name": "p", "value": [1]}]}]}]})",
       "m.json: layer \"O\", object 3, property \"p\": is neither"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseTiledMap(c.text, "m.json", &error)) << c.text;
    // Only the start is compared, so wording after the expected part may change. The whole message
    // is printed if the check fails.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
  }
}

// The fault arises before any parsing, so the message holds just the path as given and the reason,
// without a line or column.
TEST(TiledMap, AFileThatCannotBeOpenedSaysSo) {
  std::string error;
  EXPECT_FALSE(LoadTiledMap("/nonexistent/stage.json", &error));
  EXPECT_EQ(error, "/nonexistent/stage.json: cannot be opened");
}

}  // namespace
}  // namespace qm
