/*
 * Checks the reading of Tiled JSON maps into StageMap: cells, objects, units, tutorial steps and
 * the exact error texts. Most tests build a tiny 4 x 2 map as a string, spoil one detail and hand
 * it to ParseStageMap, so no file is needed. One test loads the game's real stages from kStageDir
 * and holds them to the rules that let stages be joined in a row.
 */
#include "run/stage_map.h"

#include <gtest/gtest.h>

#include <map>

#include "run/stage_template.h"

namespace qm {
namespace {

const std::string kStageDir = std::string(QM_SOURCE_DIR) + "/assets/stages";

// Changes the first match only and returns the text as it was when there is none. A search text
// therefore has to be long enough to hit the right field: "value":1} with its brace passes over
// "value":10} and finds the power, not the points.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Builds a map with one tile type and one object. The tileset starts at 1 and its tile has id 0,
// so cell value 1 means `tileType`, and another value for `cell` names a tile without a type.
// `cells` replaces the whole data array, which allows one of the wrong length.
std::string Map(const std::string& tileType, const std::string& objectType, int cell = 1,
                const std::string& cells = "") {
  // Tiled writes the top row first, so the four zeros are the upper row and the two filled cells
  // lie at the lower left.
  const std::string data =
      cells.empty() ? "[0,0,0,0," + std::to_string(cell) + "," + std::to_string(cell) + ",0,0]"
                    : cells;
  return R"({"type":"map","orientation":"orthogonal","infinite":false,"width":4,"height":2,
  "tilewidth":16,"tileheight":16,
  "properties":[{"name":"difficulty","type":"string","value":"Medium"}],
  "tilesets":[{"firstgid":1,"tiles":[{"id":0,"type":")" +
         tileType + R"("}]}],
  "layers":[{"type":"tilelayer","name":"Solid","width":4,"height":2,"data":)" +
         data + R"(},
   {"type":"objectgroup","name":"Objects","objects":[
    {"id":1,"type":")" +
         objectType + R"(","x":16,"y":8,"width":0,"height":0,"point":true,
     "properties":[{"name":"points","type":"int","value":10},{"name":"power","type":"int","value":1}]}]}]})";
}

TEST(StageMap, ReadsCellsFromTheBottomAndObjectsInWorldUnits) {
  std::string error;
  // The path serves to name the stage and to begin error messages; the content comes from the
  // string.
  auto map = ParseStageMap(Map("Tiles_Ground_Top", "WaterDrop"), "stages/mini.json", &error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->name, "mini");
  EXPECT_EQ(map->difficulty, DifficultyLevel::Medium);
  // 4 tiles x 16 pixels = 64 pixels, at 100 pixels to the world unit.
  EXPECT_FLOAT_EQ(map->worldWidth(), 0.64f);
  EXPECT_TRUE(map->IsSolid(0, 0));  // Tiled's second row is the bottom one
  EXPECT_FALSE(map->IsSolid(0, 1));
  ASSERT_EQ(map->objects.size(), 1u);
  EXPECT_FLOAT_EQ(map->objects[0].center.x, 0.16f);
  EXPECT_FLOAT_EQ(map->objects[0].center.y, 0.24f);  // 32 - 8 pixels above the bottom
  EXPECT_EQ(map->objects[0].points, 10);
}

TEST(StageMap, BadMapsFailWithFileAndReason) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Each row differs from a loadable map in one detail, apart from the broken JSON and the row
  // with two faults. That row pairs an id of 1e300 with an unknown type: the id can't be shown, so
  // the message says "object ?" and still reports the type. Cells are counted from 0 through both
  // rows, so cell 4 is the first of the lower row. The huge numbers matter because converting a
  // double that doesn't fit the integer type is undefined behaviour in C++.
  const Case cases[] = {
      {"{\"type\": \"map\",\n \"width\": }",
       "bad.json: line 2, column 11: syntax error while parsing value - unexpected '}'; "
       "expected '[', '{', or a literal"},
      {Map("Tiles_Lava", "WaterDrop"), "bad.json: tile 1 has the unknown tile type \"Tiles_Lava\""},
      {Map("Tiles_Ground_Top", "Spikes"),
       "bad.json: layer \"Objects\", object 1: unknown object type \"Spikes\""},
      {Map("Tiles_Ground_Top", "WaterDrop", 7),
       "bad.json: layer \"Solid\": cell 4 names tile 7, which has no tile type"},
      {Map("Tiles_Ground_Top", "WaterDrop", 1, "[1,1]"),
       "bad.json: layer \"Solid\": has 2 cells, the map needs 8"},
      // Numbers no id or position can be: refused before any conversion.
      {Replace(Map("Tiles_Ground_Top", "WaterDrop"), "\"firstgid\":1", "\"firstgid\":-1e300"),
       "bad.json: tileset 0: \"firstgid\" is not a whole number from 1 to 268435455"},
      {Replace(Map("Tiles_Ground_Top", "WaterDrop"), "\"id\":0", "\"id\":4294967296"),
       "bad.json: tileset 0, tile: \"id\" is not a whole number from 0 to 268435454"},
      {Replace(Map("Tiles_Ground_Top", "Spikes"), "\"id\":1,", "\"id\":1e300,"),
       "bad.json: layer \"Objects\", object ?: unknown object type \"Spikes\""},
      {Replace(Map("Tiles_Ground_Top", "WaterDrop"), "\"x\":16", "\"x\":1e300"),
       "bad.json: layer \"Objects\", object 1: lies far outside the map"},
      {Replace(Map("Tiles_Ground_Top", "WaterDrop"), "\"value\":10}", "\"value\":1000000}"),
       "bad.json: layer \"Objects\", object 1: a water drop pays 0 to 99999 points and 0 to 100 "
       "power"},
      {Replace(Map("Tiles_Ground_Top", "WaterDrop"), "\"value\":1}", "\"value\":-3}"),
       "bad.json: layer \"Objects\", object 1: a water drop pays 0 to 99999 points and 0 to 100 "
       "power"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseStageMap(c.text, "bad.json", &error));
    // The whole text is compared, so rewording a message in the parser means changing it here too.
    EXPECT_EQ(error, c.error);
  }
  // Both calls below share one string, so a failing load must replace the old text and not add to
  // it.
  std::string error;
  EXPECT_FALSE(LoadStageMap("/nonexistent/stage.json", &error));
  EXPECT_EQ(error, "/nonexistent/stage.json: cannot be opened");
  // A level kind without any stage is an error, not an empty level.
  EXPECT_FALSE(LoadStageMaps(kStageDir, "start_none_", &error));
  EXPECT_EQ(error, kStageDir + ": no stage start_none_*.json");
}

TEST(StageMap, EveryStageOfTheGameLoadsAndIsWideEnough) {
  std::map<std::string, int> counts;
  for (const char* prefix : {"start_", "easy_", "medium_", "hard_", "default"}) {
    std::string error;
    auto maps = LoadStageMaps(kStageDir, prefix, &error);
    ASSERT_TRUE(maps) << error;
    for (const StageMap& m : *maps) {
      // 40 cells of 0.16 make 6.4 units, the least width that the stage check test also counts on.
      EXPECT_GE(m.width, 40) << m.name;
      int triggers = 0;
      // The comparison adds 1 for a trigger and 0 for any other object.
      for (const StageObject& o : m.objects) triggers += o.type == StageObjectType::StageTrigger;
      EXPECT_EQ(triggers, 1) << m.name;
      // Stages are placed edge to edge, so a missing bottom cell at either end would leave a gap
      // in the ground at the seam.
      EXPECT_TRUE(m.IsSolid(0, 0) && m.IsSolid(m.width - 1, 0))
          << m.name << " must join its neighbours";
    }
    counts[prefix] = static_cast<int>(maps->size());
  }
  // The stage check test runs the first six easy and the first six medium stages and counts a
  // missing one as not crossed, so fewer than six of either would fail there too.
  EXPECT_GE(counts["start_"], 3);
  EXPECT_GE(counts["easy_"], 6);
  EXPECT_GE(counts["medium_"], 6);
  EXPECT_GE(counts["hard_"], 6);
  EXPECT_EQ(counts["default"], 1);
}

// A map of one object, given as the object's JSON fields after its id.
std::string OneObjectMap(const std::string& object) {
  // The object's fields follow the comma after the id directly, so `object` must hold at least one
  // field and have no comma at either end. The id 3 is the one that the error texts name.
  return R"({"type":"map","width":4,"height":2,"tilewidth":16,"tileheight":16,
  "tilesets":[{"firstgid":1,"tiles":[{"id":0,"type":"Tiles_Ground_Top"}]}],
  "layers":[{"type":"tilelayer","name":"Solid","width":4,"height":2,"data":[0,0,0,0,1,1,1,1]},
   {"type":"objectgroup","name":"Objects","objects":[{"id":3,)" +
         object + "}]}]}";
}

// Points and power are always included, with values a water drop accepts, so that a drop fails
// over its step alone. On a tutorial zone they do no harm: the zones below load with them.
std::string Step(const std::string& step) {
  return R"("properties":[{"name":"step","type":"string","value":")" + step + R"("},
    {"name":"points","type":"int","value":10},{"name":"power","type":"int","value":4}])";
}

TEST(StageMap, TutorialStepsAreKnownAndSitOnTheirCarriers) {
  const std::string zone = R"("type":"TutorialZone","x":16,"y":0,"width":16,"height":32,)";
  const std::string drop = R"("type":"WaterDrop","point":true,"x":8,"y":8,)";
  const std::string trigger = R"("type":"StageTrigger","x":48,"y":0,"width":16,"height":32,)";
  struct Case {
    std::string object;
    std::string error;  // "" = loads, with the step named
    std::string step;
  };
  // A step is tied to its carrier: "pickup" to a water drop, the other three to a tutorial zone.
  // The zone can't do without one, whereas the drop in
  // ReadsCellsFromTheBottomAndObjectsInWorldUnits loads with no step at all.
  const Case cases[] = {
      {zone + Step("tap"), "", "tap"},
      {zone + Step("swipe"), "", "swipe"},
      {zone + Step("end"), "", "end"},
      {drop + Step("pickup"), "", "pickup"},
      {zone + Step("jump"), "tutorial.json: layer \"Objects\", object 3: unknown step \"jump\""},
      {zone + Step("pickup"),
       "tutorial.json: layer \"Objects\", object 3: the step \"pickup\" belongs on a water drop"},
      {drop + Step("tap"),
       "tutorial.json: layer \"Objects\", object 3: the step \"tap\" belongs on a tutorial zone"},
      {trigger + Step("end"),
       "tutorial.json: layer \"Objects\", object 3: the step \"end\" belongs on a tutorial zone"},
      {zone + R"("properties":[])",
       "tutorial.json: layer \"Objects\", object 3: a tutorial zone needs a \"step\" property"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    std::string error;
    const auto map = ParseStageMap(OneObjectMap(c.object), "tutorial.json", &error);
    // Checked for good maps as well: a successful parse must leave the error empty.
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      ASSERT_TRUE(map);
      ASSERT_EQ(map->objects.size(), 1u);
      EXPECT_EQ(map->objects[0].step, c.step);
    } else {
      EXPECT_FALSE(map);
    }
  }
}

}  // namespace
}  // namespace qm
