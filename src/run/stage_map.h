// A stage as drawn in the Tiled editor (JSON map format): tile layers, one of them solid, and an
// object layer with the stage triggers, water drops and tutorial zones. Reading a map checks
// every tile and object against the kinds the game knows; a bad map is reported with its file
// and the reason, and nothing of it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/tiles/tiles.h"
#include "run/difficulty_level.h"

namespace qm {

// The tile kinds a stage may use: the level tile sprites of the art ("Tiles_Ground_Top", ...).
const std::vector<std::string>& StageTileKinds();
// The index of a kind in StageTileKinds(), or -1.
int StageTileKindIndex(std::string_view name);

enum class StageObjectType { StageTrigger, WaterDrop, TutorialZone };

struct StageObject {
  StageObjectType type = StageObjectType::StageTrigger;
  std::string name;
  Vec2 center;       // world units from the map's lower-left corner, y up
  Vec2 size;         // world units; zero for points
  int points = 0;    // water drops
  int power = 0;     // water drops
  std::string step;  // tutorial zones and drops: the step they start ("" = none)
};

// The steps a map's object may name in its "step" property, and which object carries each:
// the pickup step sits on a water drop, every other step on a tutorial zone. What a step does
// is the scene's business (StageTemplateDef::addStep); the map only names it.
struct StageStepKind {
  const char* name;
  StageObjectType carrier;
};
inline constexpr StageStepKind kStageSteps[] = {
    {"tap", StageObjectType::TutorialZone},          {"pickup", StageObjectType::WaterDrop},
    {"swipe", StageObjectType::TutorialZone},        {"loadStages", StageObjectType::TutorialZone},
    {"removeStages", StageObjectType::TutorialZone}, {"end", StageObjectType::TutorialZone}};
// The kind named `name`, or null.
const StageStepKind* FindStageStep(std::string_view name);

struct StageTileLayer {
  std::string name;
  bool solid = false;
  // width × height kind indices (-1 = empty), row by row from the bottom row.
  std::vector<int16_t> cells;
};

struct StageMap {
  std::string name;        // the file's stem
  int width = 0;           // cells
  int height = 0;          // cells
  float cellSize = 0.16f;  // world units (16 pixels of art)
  DifficultyLevel difficulty = DifficultyLevel::Flat;
  std::vector<StageTileLayer> layers;  // in draw order, first = bottom
  std::vector<StageObject> objects;

  const StageTileLayer* solidLayer() const;
  float worldWidth() const { return static_cast<float>(width) * cellSize; }
  bool IsSolid(int x, int y) const;
};

// nullopt, with "<file>: <reason>" in `error`, when the file cannot be read or is not a stage.
[[nodiscard]] std::optional<StageMap> LoadStageMap(const std::string& path, std::string* error);
[[nodiscard]] std::optional<StageMap> ParseStageMap(std::string_view text,
                                                    const std::string& sourceName,
                                                    std::string* error);
// A map already read, checked as a stage.
[[nodiscard]] std::optional<StageMap> StageFromTiledMap(const TiledMap& tiled,
                                                        const std::string& sourceName,
                                                        std::string* error);

}  // namespace qm
