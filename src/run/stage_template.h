// Stage templates from stage maps: a root with its Stage, the tile map (solid outline and tile
// sprites), the stage triggers and the water drops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "run/stage_map.h"

namespace qm {

class Renderer;

// Adds what a map's tutorial step becomes to the object made for it (a tutorial zone or a water
// drop), called for every object whose "step" names one. The scene that wants steps brings it.
using StageStepHook = std::function<void(Object& object, const StageObject& source)>;

struct StageTemplateDef {
  float baseY = -0.96f;                // world y of the map's bottom edge, in the stage's space
  int groundLayer = 0;                 // physics layer of the solid tiles
  int triggerLayer = 0;                // physics layer of the stage triggers
  int collectibleLayer = 0;            // physics layer of the water drops
  int tutorialLayer = 0;               // physics layer of the tutorial zones
  float dropRadius = 0.05f;            // world units
  float dropDestroyDistance = 0.1f;    // world units from the power bar
  float groundFriction = 0;            // the glimmet slides along, it never rolls
  const Renderer* renderer = nullptr;  // sprites; null = no pictures (tests)
  std::string levelSortingLayer = "Level";
  std::string dropSortingLayer = "Collectibles";
  std::string dropSprite = "WaterDrop";
  StageStepHook addStep;  // none: steps are left as plain zones and drops
};

// The template of one stage; the map is shared by every instance made from it.
Template MakeStageTemplate(std::shared_ptr<const StageMap> map, const StageTemplateDef& def);

// Every "<prefix>*.json" map of a folder, in name order; nullopt with "<file>: <reason>" of the
// first map that fails.
[[nodiscard]] std::optional<std::vector<StageMap>> LoadStageMaps(const std::string& folder,
                                                                 const std::string& prefix,
                                                                 std::string* error);

}  // namespace qm
