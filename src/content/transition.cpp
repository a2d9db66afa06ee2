#include "content/transition.h"

#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "scenes/level_loader.h"
#include "scenes/transition_manager.h"
#include "scenes/transition_trigger.h"
#include "scenes/transition_turn_panel.h"
#include "ui/pixel_camera.h"

namespace qm::content {
namespace {

// LevelLoader
constexpr float transitionTime = 1.0f;  // seconds with the closed panels on screen
// TransitionManager
constexpr int panelsVertical = kTransitionPanelRows;
constexpr Color color1{0x26 / 255.0f, 0x2B / 255.0f, 0x44 / 255.0f};  // navy-shadow
constexpr Color color2{0x3A / 255.0f, 0x44 / 255.0f, 0x66 / 255.0f};  // dark-slate
// The panel template (TransitionTurnPanel)
constexpr float turnSpeed = 10;       // degrees per physics step: ten steps to open
constexpr float minWait = 0.0f;       // seconds
constexpr float maxWait = 0.15f;      // seconds
constexpr float kPanelDepth = 0.01f;  // world units; the panel's collider is a thin slab
// The sweeps (TransitionTrigger): speed in sweeps per second, geometry in world units
constexpr float kCircleSpeed = 1.25f;
// Just in front of the panels: the smallest circle touches none, so no panel is caught by
// the sweep's first step (which still carries Idle) and left unturned.
constexpr Vec3 kCircleCentre{0, 0, 0.95f};
constexpr float kBoxSpeed = 1.25f;
constexpr Vec3 kBoxSize{0.3f, 2.4f, 0.5f};
constexpr Vec3 kBoxStart{10, 0, 1};  // off the grid until its first sweep
constexpr float kFullScreenSpeed = 1.5f;
constexpr Vec3 kFullScreenSize{6.0f, 3.0f, 0.1f};

const Sprite* PanelSprite(const Engine& engine) {
  const Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  if (const Sprite* s = renderer->FindSprite("TransitionPanel")) return s;
  return &renderer->whitePixel();
}

Template PanelTemplate(const Sprite* sprite) {
  return Template{
      "TransitionPanel", [sprite](Object& root) {
        root.SetTag("TransitionPanel");
        // The panel turns about the diagonal through its origin, so the square's
        // lower-left corner sits at the origin whatever the sprite's pivot.
        Object& face = root.engine().CreateObject("Face", &root);
        if (sprite) {
          face.transform().SetLocalPosition({sprite->pivotPixels().x / sprite->pixelsPerUnit,
                                             sprite->pivotPixels().y / sprite->pixelsPerUnit, 0});
        }
        SpriteRendererDef look;
        look.sprite = sprite;
        look.sortingLayer = "Transition";
        face.AddComponent<SpriteRenderer>(look);
        Collider3DDef box;
        box.shape = Shape3D::Box;
        box.center = {0.005f, 0.005f, 0};
        box.size = {0.01f, 0.01f, kPanelDepth};
        root.AddComponent<Collider3D>(box);
        TransitionTurnPanel& panel = root.AddComponent<TransitionTurnPanel>();
        panel.turnSpeed = turnSpeed;
        panel.minWait = minWait;
        panel.maxWait = maxWait;
      }};
}

Collider3DDef Sphere(float radius) {
  Collider3DDef def;
  def.shape = Shape3D::Sphere;
  def.radius = radius;
  return def;
}

Collider3DDef Box(Vec3 size) {
  Collider3DDef def;
  def.shape = Shape3D::Box;
  def.size = size;
  return def;
}

TransitionTrigger& Sweep(Engine& engine, Object& parent, const char* name, TriggerType type,
                         float speed, Collider3DDef def, Vec3 localPosition) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(localPosition);
  def.isTrigger = true;
  def.overlapTag = "TransitionPanel";
  o.AddComponent<Collider3D>(def);
  TransitionTrigger& trigger = o.AddComponent<TransitionTrigger>();
  trigger.triggerType = type;
  trigger.speed = speed;
  return trigger;
}

}  // namespace

TransitionObjects BuildTransition(Engine& engine, Object& mainCamera) {
  Engine::Batch batch(engine);
  TransitionObjects out;

  Object& loaderObject = engine.CreateObject("LevelLoader");
  out.loader = &loaderObject.AddComponent<LevelLoader>();
  out.loader->transitionTime = transitionTime;

  Object& root = engine.CreateObject("TransitionManager", &mainCamera);
  out.root = &root;
  Object& panels = engine.CreateObject("TransitionPanels", &root);
  ObjectPool& pool = panels.AddComponent<ObjectPool>();
  pool.objTemplate = PanelTemplate(PanelSprite(engine));
  pool.CreateInParent = true;

  TransitionManager& manager = root.AddComponent<TransitionManager>();
  out.manager = &manager;
  manager.panelsVertical = panelsVertical;
  manager.color1 = color1;
  manager.color2 = color2;
  manager.panelPool = &pool;
  manager.transitions = {
      &Sweep(engine, root, "CircleTransition", TriggerType::Circle, kCircleSpeed, Sphere(0.01f),
             kCircleCentre),
      &Sweep(engine, root, "BoxTransition", TriggerType::BoxLeftRight, kBoxSpeed, Box(kBoxSize),
             kBoxStart),
      &Sweep(engine, root, "FullScreenTransition", TriggerType::FullScreen, kFullScreenSpeed,
             Box(kFullScreenSize), {0, 0, 1}),
  };
  return out;
}

Object& BuildMenuCamera(Engine& engine, const Color& background) {
  Object& camera = engine.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetLocalPosition({0, 0, -10});
  CameraDef cameraDef;
  cameraDef.backgroundColor = background;
  camera.AddComponent<Camera>(cameraDef);
  camera.AddComponent<PixelPerfectCamera>();
  camera.AddComponent<PixelCamera>(kTransitionPanelRows);
  return camera;
}

}  // namespace qm::content
