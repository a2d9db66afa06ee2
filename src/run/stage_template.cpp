/*
 * Builds stage templates from checked maps and loads the maps of a folder. LoadStageMaps gives the
 * maps, MakeStageTemplate wraps one in a build function, and that function fills a root with the
 * Stage, the tiles and one child per map object. Solid cells come from the map alone and pictures
 * from the renderer, so a stage made without a renderer still gets its colliders and triggers. The
 * root carries no vertical offset, so tiles and objects must each add baseY.
 */
#include "run/stage_template.h"

#include <algorithm>
#include <filesystem>

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "run/collectibles.h"
#include "run/level_manager.h"

namespace qm {
namespace {

void AddTileSprites(Object& tiles, const StageMap& map, const StageTileLayer& layer,
                    const StageTemplateDef& def, int sortingOrder) {
  if (!def.renderer) return;
  Engine& engine = tiles.engine();
  const std::vector<std::string>& kinds = StageTileKinds();
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int16_t kind = layer.cells[static_cast<size_t>(y * map.width + x)];
      if (kind < 0) continue;
      // A kind whose sprite is missing leaves the cell undrawn, though it may still be solid.
      const Sprite* sprite = def.renderer->FindSprite(kinds[static_cast<size_t>(kind)]);
      if (!sprite) continue;
      Object& tile = engine.CreateObject("Tile", &tiles);
      tile.transform().SetLocalPosition(
          {static_cast<float>(x) * map.cellSize, static_cast<float>(y) * map.cellSize, 0});
      auto& sr = tile.AddComponent<SpriteRenderer>();
      sr.SetSprite(sprite);
      sr.SetSortingLayerName(def.levelSortingLayer);
      sr.SetSortingOrder(sortingOrder);
    }
  }
}

}  // namespace

Template MakeStageTemplate(std::shared_ptr<const StageMap> map, const StageTemplateDef& def) {
  Template t;
  t.name = map->name;
  // The lambda keeps its own share of the map and its own copy of def, so the template can outlive
  // the caller's. The renderer in def is a bare pointer and must live as long as stages are built.
  t.build = [map, def](Object& root) {
    Engine& engine = root.engine();
    root.AddComponent<Stage>().difficulty = map->difficulty;

    Object& tiles = engine.CreateObject("Tiles", &root);
    tiles.SetLayer(def.groundLayer);
    // At the default -0.96 and cells of 0.16, the map's lowest six rows lie below the stage's zero
    // line.
    tiles.transform().SetLocalPosition({0, def.baseY, 0});
    auto& collider =
        tiles.AddComponent<TilemapCollider2D>(ColliderDef{.friction = def.groundFriction});
    collider.SetCellSize(map->cellSize);
    std::vector<uint8_t> solid(static_cast<size_t>(map->width * map->height), 0);
    for (int y = 0; y < map->height; ++y) {
      for (int x = 0; x < map->width; ++x) {
        solid[static_cast<size_t>(y * map->width + x)] = map->IsSolid(x, y) ? 1 : 0;
      }
    }
    (void)collider.SetCells(map->width, map->height, solid);  // sizes match by construction
    int order = 0;
    for (const StageTileLayer& layer : map->layers)
      AddTileSprites(tiles, *map, layer, def, order++);

    for (const StageObject& o : map->objects) {
      // Objects hang from the root, not from Tiles, so they need baseY themselves: with the
      // default, a centre at 1.2 goes to 0.24.
      const Vec3 local{o.center.x, o.center.y + def.baseY, 0};
      switch (o.type) {
        case StageObjectType::StageTrigger: {
          Object& trigger = engine.CreateObject(o.name.empty() ? "StageTrigger" : o.name, &root);
          trigger.SetTag("StageTrigger");
          trigger.SetLayer(def.triggerLayer);
          trigger.transform().SetLocalPosition(local);
          trigger.AddComponent<BoxCollider2D>(o.size, ColliderDef{.isTrigger = true});
          trigger.AddComponent<StageTriggerLoad>();
          break;
        }
        case StageObjectType::WaterDrop: {
          Object& drop = engine.CreateObject("WaterDrop", &root);
          drop.SetLayer(def.collectibleLayer);
          drop.transform().SetLocalPosition(local);
          drop.AddComponent<CircleCollider2D>(def.dropRadius, ColliderDef{.isTrigger = true});
          auto& c = drop.AddComponent<Collectibles>();
          c.points = o.points;
          c.power = o.power;
          c.DestroyDistance = def.dropDestroyDistance;
          if (def.renderer) {
            auto& sr = drop.AddComponent<SpriteRenderer>();
            sr.SetSprite(def.renderer->FindSprite(def.dropSprite));
            sr.SetSortingLayerName(def.dropSortingLayer);
          }
          // Called last, so the hook finds the collider and the Collectibles already in place.
          if (!o.step.empty() && def.addStep) def.addStep(drop, o);
          break;
        }
        case StageObjectType::TutorialZone: {
          Object& zone = engine.CreateObject(o.name.empty() ? "TutorialZone" : o.name, &root);
          zone.SetTag("TutorialZone");
          zone.SetLayer(def.tutorialLayer);
          zone.transform().SetLocalPosition(local);
          zone.AddComponent<BoxCollider2D>(o.size, ColliderDef{.isTrigger = true});
          // There is no test for an empty step here, because StageFromTiledMap refuses a tutorial
          // zone without one.
          if (def.addStep) def.addStep(zone, o);
          break;
        }
      }
    }
  };
  return t;
}

std::optional<std::vector<StageMap>> LoadStageMaps(const std::string& folder,
                                                   const std::string& prefix, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception, and the
  // check below reports it.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".json" && name.rfind(prefix, 0) == 0)
      files.push_back(e.path().string());
  }
  if (ec) {
    if (error) *error = folder + ": " + ec.message();
    return std::nullopt;
  }
  if (files.empty()) {
    // A level without its start stages, or without any stage of a kind, would run empty.
    if (error) *error = folder + ": no stage " + prefix + "*.json";
    return std::nullopt;
  }
  // Directory order is unspecified, so sorting fixes it. The order is by text: "Easy10.json" comes
  // before "Easy2.json".
  std::sort(files.begin(), files.end());
  std::vector<StageMap> maps;
  for (const std::string& f : files) {
    // One bad map discards the whole set; LoadStageMap has already written the reason.
    std::optional<StageMap> m = LoadStageMap(f, error);
    if (!m) return std::nullopt;
    maps.push_back(std::move(*m));
  }
  return maps;
}

}  // namespace qm
