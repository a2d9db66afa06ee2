// The run scenes' builder. Sections: tuning values · layout · animator controllers and helpers ·
// part builders (view, glimmet, teleport, power UI, player; declared in the header) · level and
// HUD · the run scene · the Game scene.
#include "content/game_scene.h"

#include <memory>
#include <vector>

#include "audio/animation_sound.h"
#include "colours/custom_color_swap.h"
#include "content/assets.h"
#include "content/game_over.h"
#include "content/hud.h"
#include "content/layer_matrix.h"
#include "content/layers.h"
#include "content/pause_panel.h"
#include "content/safe_area.h"
#include "content/survivors.h"
#include "content/transition.h"
#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/grounded_check_2d.h"
#include "player/hyper_speed_time_bar.h"
#include "player/hyper_speed_ui.h"
#include "player/key_control.h"
#include "player/landing.h"
#include "player/mobile_control.h"
#include "player/player.h"
#include "player/power_bar.h"
#include "player/trail_pixel.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "run/countdown.h"
#include "run/crown.h"
#include "run/distance_score_calc.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "run/level_mover.h"
#include "run/stage_template.h"
#include "screens/camera_shake.h"
#include "screens/game_over_mobile.h"
#include "screens/landing_slime_colors.h"
#include "screens/level_ui.h"
#include "screens/parallax.h"
#include "screens/player_sprite_correction.h"
#include "screens/player_sprite_outline.h"
#include "screens/post_process_control.h"
#include "screens/spinning_slime_colors.h"
#include "screens/teleportation_colors.h"
#include "screens/teleportation_trail_colors.h"
#include "ui/menu_ui.h"
#include "ui/pixel_camera.h"

namespace qm::content {
namespace {

// ---- Scene-configured values, named as the components name them.
// GameManager
constexpr float m_TimeToStart = 3.0f;      // seconds: "3", "2", "1", then the run
constexpr float kQuickTimeToStart = 0.6f;  // seconds of countdown after a quick restart
constexpr float hyperspeedValue = 2.4f;    // world units per second
// LevelManager
constexpr float defaultLevelSpeed = 0.8f;  // world units per second (5 tiles a second)
constexpr float m_EasyRange = 0.3f;
constexpr float m_HardRange = 0.8f;
constexpr LevelManager::Padding colliderPadding{0.2f, 0.5f};  // world units
// LevelMover
constexpr float gameSpeed = 0.8f;  // world units per second
constexpr float menuSpeed = 0.3f;  // world units per second
// DistanceScoreCalc
constexpr float travelDistanceStep = 0.16f;  // one point per tile
// Player
constexpr float maxMoveSpeed = 1.0f;      // world units per second
constexpr float BoostedMoveSpeed = 0.2f;  // world units per second
constexpr float minDistance = -0.8f;      // the glimmet's place: 0.8 left of the centre
constexpr float jumpBufferTime = 0.2f;    // seconds
constexpr float jumpForce = 0.3f;         // impulse (kg·m/s)
// GroundedCheck2D
constexpr float coyoteTimeDuration = 0.1f;  // seconds
// Landing
constexpr float landingVelocityMinTrigger = -1.0f;  // world units per second
// Collectibles
constexpr float DestroyDistance = 0.1f;  // world units
// ObjectPool of the points popups
constexpr int pointsPopupsOnStart = 24;
// Player: power and teleport
constexpr int maxPowerLevel = 5;
constexpr int m_PowerLevel = 0;       // units at the start of a run
constexpr float TeleportCost = 0.6f;  // seconds held per unit
// Player: hyper speed
constexpr float hyperSpeedDuration = 5.0f;       // seconds
constexpr float hyperSpeedCostInterval = 1.0f;   // seconds per unit
constexpr float hyperSpeedYMoveSpeed = 0.25f;    // world units per second
constexpr float hyperSpeedYMoveDistance = 0.3f;  // world units above the view's centre line
// PowerBar
namespace power_bar {
constexpr float blinkSpeed = 2.0f;
}
// HyperSpeedUI
namespace hyper_speed_button {
constexpr float moveSpeed = -4.0f;  // per second: a quarter second to slide
constexpr float blinkSpeed = 1.5f;
constexpr float y = 0.4f;  // world units above the view's centre: over the sky, not the ground
}  // namespace hyper_speed_button
// HyperSpeedTimeBar
constexpr float maxBarLength = 64;  // game pixels at full time
// TrailPixel and its pool
constexpr float fadeOutTime = 4.0f;  // seconds
// As many as can be alive at once: the trail lays at most 5 a physics step (250 a second) and
// each lives fadeOutTime; 80 a second at the default speed, and a long run at full speed with
// slime outgrew 480. A pool that grows allocates in a frame in play.
constexpr int trailPixelsOnStart = 1000;
// LandingSlimeColors: the same hard landing that sounds
constexpr float slimeLandingVelocityMinTrigger = landingVelocityMinTrigger;
// CameraShake (its defaults) and the follow camera's noise
constexpr CameraNoiseDef kShakeNoise{.amplitude = 0.025f, .frequency = 6.0f};
// PostProcessControl
constexpr float flashSpeed = 4.0f;  // a quarter second out, a quarter back
// "ReduceFlashing": a gentle tint, one second out and one back (no change faster than 3 a
// second); "ReduceShake": the shake's noise gain is 0.
constexpr float kGentleFlashSpeed = 1.0f;
constexpr float kGentleHueShift = -15.0f;  // degrees
// PlayerSpriteCorrection
constexpr float offsetY = 0.0f;  // the art's pivot is at the feet

// ---- The jump: 3.5 tiles high and 5 tiles far at the default speed. The level speed is also
// the glimmet's gravity scale, so the world's gravity is set for it.
constexpr float kTile = 0.16f;
constexpr float kJumpHeight = 3.5f * kTile;                       // world units
constexpr float kJumpAirTime = 5.0f * kTile / defaultLevelSpeed;  // seconds, up and down
constexpr float kJumpSpeed = 4.0f * kJumpHeight / kJumpAirTime;   // world units per second
constexpr float kEffectiveGravity = 2.0f * kJumpSpeed / kJumpAirTime;
constexpr float kWorldGravity = kEffectiveGravity / defaultLevelSpeed;
constexpr float kGlimmetMass = jumpForce / kJumpSpeed;  // kilograms

// ---- Layout, world units (z: the camera sits at -10, its children draw at +10).
constexpr float kStageBaseY = -0.96f;  // the stages' bottom edge (12 rows reach 0.96)
// The view starts centred on world x 0: the zone, the hyper speed button and its bars take the
// distance of the view's corner from x 0 after the first frame as half the view's width. Its
// left edge (half of 320 game pixels) lies a little before the first stage, at -1.28.
constexpr Vec3 kViewStart{0, 0, 0};
constexpr Vec3 kCameraOffset{0, 0, -10};  // the main and the follow camera, from the view
constexpr Color kSkyColor{0.36f, 0.62f, 0.86f, 1};
// Background: two parallax layers of tiles side by side, and the sky strips under the camera.
constexpr float kParallaxFarY = -0.5f;
constexpr float kParallaxNearY = -0.62f;
constexpr Vec3 kParallaxStart{-2.0f, 0, 5};  // y from the layer
constexpr int kParallaxTilesEachSide = 3;
constexpr Vec3 kSkyStart{-2.0f, -0.9f, 10};  // the first strip, from the camera
constexpr float kSkyWidth = 4.0f;            // strips are added until they cover this
// The glimmet: a circle with a box over it, the crown above, the trail from behind its feet.
constexpr Vec3 kGlimmetStart{kViewStart.x + minDistance, kStageBaseY + 3 * kTile, 0};
constexpr float kGlimmetRadius = 0.08f;
constexpr Vec2 kGlimmetBox{0.12f, 0.1f};
constexpr float kGlimmetBoxRaise = 0.02f;  // the box's centre above the circle's
constexpr Vec3 kCrownOffset{0, 0.22f, 0};
constexpr Vec3 kTrailStartOffset{-0.05f, 0.005f, 0};
constexpr Vec3 kLandingSlimeOffset{0, 0.02f, 0};
constexpr float kSpinningSlimeRate = 40;     // drops per second while spinning
constexpr float kRollStartSeconds = 0.001f;  // the roll's start: its sound, then the loop
constexpr const char* kRollSound = "Roll";
// The teleport's pickup line: a thin box stretched along the line, drawn half transparent.
constexpr Vec2 kPickupLineSize{0.01f, 0.01f};
constexpr float kPickupLineAlpha = 0.5f;
// Power UI in the safe area: the bar pinned to its top-left corner; the hyper speed button and
// its bars wait beyond the right edge of the view (x 2) until they place themselves at the safe
// area's right edge after the first frame.
constexpr Vec2 kPowerBarCorner{0, 1};
constexpr Vec2 kPowerBarOffset{0.3f, -0.18f};  // world units from the corner
constexpr float kPowerBarDepth = 10;
constexpr Vec3 kHyperSpeedButtonPosition{2, hyper_speed_button::y, 10};
constexpr Vec2 kHyperSpeedButtonSize{0.21f, 0.21f};  // the pressable box
constexpr Vec2 kHyperSpeedButtonCentre{-0.045f, 0};  // the art's centre, left of its pivot
constexpr Vec3 kHyperSpeedLabelOffset{0, 0.17f, 0};
constexpr Vec3 kHyperSpeedBarsPosition{2, -0.32f, 10};
constexpr int kHyperSpeedBars = 2;
constexpr float kHyperSpeedBarSpacing = 0.03f;  // each bar this far left of the one before
// The level manager's zone rides with the view; scaled by two so that the size it computes
// from the view's corner (half the view plus padding) covers the whole view. Until then it
// holds the size of a 320 x 180 pixel view.
constexpr float kZoneScale = 2;
constexpr Vec2 kZoneStartSize{1.6f + colliderPadding.horizontal, 0.9f + colliderPadding.vertical};
constexpr Vec3 kCountdownPosition{0, 0.2f, 10};  // from the camera
constexpr float kDropRadius = 0.05f;
constexpr size_t kReservedBodies = 512;
constexpr size_t kReservedColliders = 2048;

const Sprite* FindSprite(const Renderer* r, std::string_view name) {
  return r ? r->FindSprite(name) : nullptr;
}

std::shared_ptr<const AnimatorController> GlimmetController(const Renderer* r) {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {{"GamePaused", ParameterType::Bool, true}, {"Roll", ParameterType::Bool, false}};
  auto clip = [r](const char* name) -> std::shared_ptr<const AnimationClip> {
    const SpriteSequence* s = r ? r->FindSequence(name) : nullptr;
    return s ? std::make_shared<AnimationClip>(AnimationClip::FromSequence(*s)) : nullptr;
  };
  // The roll starts its looping sound once, on a first moment of the roll's first frame (an
  // event on the loop itself would start it again after the run's end has stopped it).
  auto rollStart = std::make_shared<AnimationClip>();
  rollStart->name = "GlimmetRollStart";
  if (const SpriteSequence* s = r ? r->FindSequence("GlimmetRoll") : nullptr) {
    if (!s->frames.empty()) rollStart->sprites.push_back({0, s->frames.front()});
  }
  rollStart->length = kRollStartSeconds;
  rollStart->events.push_back({0, "PlayAnimationSound"});
  c->states = {{"Idle", clip("GlimmetIdle"), 1},
               {"Run", clip("GlimmetRun"), 1},
               {"RollStart", rollStart, 1},
               {"Roll", clip("GlimmetRoll"), 1}};
  c->transitions = {{"Idle", "Run", {{ConditionMode::IfNot, "GamePaused"}}},
                    {"Run", "RollStart", {{ConditionMode::If, "Roll"}}},
                    {"RollStart", "Run", {{ConditionMode::IfNot, "Roll"}}},
                    {"RollStart", "Roll", {}, true, 1},
                    {"Roll", "Run", {{ConditionMode::IfNot, "Roll"}}},
                    {"", "Idle", {{ConditionMode::If, "GamePaused"}}}};
  c->defaultState = "Idle";
  return c;
}

std::shared_ptr<const AnimatorController> CountdownController(const Renderer* r) {
  auto c = std::make_shared<AnimatorController>();
  c->parameters = {{"StartCountdown", ParameterType::Trigger, false}};
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "Countdown";
  if (const SpriteSequence* s = r ? r->FindSequence("Countdown") : nullptr) {
    *clip = AnimationClip::FromSequence(*s);
  }
  const float shown = clip->Duration() > 0 ? clip->Duration() : m_TimeToStart + 1;
  // Full size while the numbers show, gone after "Go".
  for (AnimatedProperty p : {AnimatedProperty::ScaleX, AnimatedProperty::ScaleY}) {
    clip->curves.push_back({p, {{0, 1}, {shown - 0.01f, 1}, {shown, 0}}});
  }
  clip->length = shown;
  clip->loop = false;
  c->states = {{"Hidden", nullptr, 1}, {"Count", clip, 1}};
  c->transitions = {{"Hidden", "Count", {{ConditionMode::Trigger, "StartCountdown"}}}};
  c->defaultState = "Hidden";
  return c;
}

std::vector<Template> StageTemplates(const char* prefix, const StageTemplateDef& def) {
  std::vector<Template> out;
  std::string error;
  auto maps = LoadStageMaps((AssetDir() / "stages").string(), prefix, &error);
  if (!maps) {
    Log::Error("run", error);
    return out;
  }
  for (StageMap& m : *maps)
    out.push_back(MakeStageTemplate(std::make_shared<StageMap>(std::move(m)), def));
  return out;
}

Template TrailPixelTemplate(const Renderer* renderer) {
  return Template{"TrailPixel", [renderer](Object& root) {
                    auto& sr = root.AddComponent<SpriteRenderer>();
                    if (renderer) sr.SetSprite(&renderer->whitePixel());
                    sr.SetSortingLayerName("Default");
                    auto& pixel = root.AddComponent<TrailPixel>();
                    pixel.fadeOutTime = fadeOutTime;
                    pixel.startColor = ToColor(kBodyMarker);
                    pixel.targetColor = ToColor(ShadeDark(kBodyMarker));
                  }};
}

// Slime drops: one or two pixels of the body colour that fall and stick where they land.
ParticleSystemDef SlimeDef(float rateOverTime) {
  return ParticleSystemDef{.maxParticles = 128,
                           .startLifetime = FloatRange(0.6f, 1.0f),
                           .startSpeed = FloatRange(0.3f, 0.7f),
                           .startSize = FloatRange(0.01f, 0.02f),
                           .startColor = ToColor(kBodyMarker),
                           .startColorMax = ToColor(ShadeDark(kBodyMarker)),
                           .gravityModifier = 0.25f,
                           .rateOverTime = rateOverTime,
                           .radius = 0.04f,
                           .sortingLayer = "Effects",
                           .collision = {.enabled = true, .collidesWith = LayerBit(kGroundLayer)}};
}

// A background layer: tiles side by side under one root that jumps a tile ahead to keep up.
void AddParallaxLayer(Engine& engine, const Sprite* tile, float y, int order, Object& tracking) {
  if (!tile) return;
  Object& root = engine.CreateObject(tile->name);
  root.transform().SetPosition({kParallaxStart.x, y, kParallaxStart.z});
  root.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = tile, .sortingLayer = "Parallax", .sortingOrder = order});
  const float w = tile->size().x;
  for (int i = -kParallaxTilesEachSide; i <= kParallaxTilesEachSide; ++i) {
    if (i == 0) continue;
    Object& copy = engine.CreateObject(tile->name, &root);
    copy.transform().SetLocalPosition({w * static_cast<float>(i), 0, 0});
    copy.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = tile, .sortingLayer = "Parallax", .sortingOrder = order});
  }
  root.AddComponent<Parallax>().tracking = &tracking;
}

}  // namespace

// ---- Part builders, called in this order: the order in which objects and components are made
// is the order in which they take their turns each frame.

RunView BuildView(Engine& engine, const Renderer* renderer) {
  RunView v;
  // Dynamic (without gravity, holding only the zone's trigger) so that the zone meets the
  // stages' triggers, which stand still in the level.
  Object& view = engine.CreateObject("LevelMover");
  v.view = &view;
  view.transform().SetPosition(kViewStart);
  view.AddComponent<Rigidbody2D>(BodyDef{
      .type = BodyType::Dynamic, .gravityScale = 0, .freezeRotation = true, .interpolate = true});
  auto& mover = view.AddComponent<LevelMover>();
  mover.gameSpeed = gameSpeed;
  mover.menuSpeed = menuSpeed;
  view.AddComponent<DistanceScoreCalc>().travelDistanceStep = travelDistanceStep;

  Object& cameraObject = engine.CreateObject("Main Camera", &view);
  v.camera = &cameraObject;
  cameraObject.SetTag("MainCamera");
  cameraObject.transform().SetLocalPosition(kCameraOffset);
  cameraObject.AddComponent<Camera>(CameraDef{.backgroundColor = kSkyColor});
  v.pixelPerfect = &cameraObject.AddComponent<PixelPerfectCamera>();
  v.pixelCamera = &cameraObject.AddComponent<PixelCamera>(kTransitionPanelRows);
  v.ui = &BuildSafeArea(engine, cameraObject);

  // The follow camera rides with the view and carries the shake; between shakes it holds the
  // main camera at height 0.
  Object& followCamera = engine.CreateObject("VirtualCamera", &view);
  followCamera.transform().SetLocalPosition(kCameraOffset);
  auto& virtualCamera = followCamera.AddComponent<VirtualCamera>();
  followCamera.AddComponent<CameraNoise>(kShakeNoise);
  v.cameraShake = &followCamera.AddComponent<CameraShake>();
  v.cameraShake->virtualCamera = &virtualCamera;

  // The colour flash.
  Object& postProcess = engine.CreateObject("PostProcess");
  postProcess.AddComponent<PostProcessVolume>(true);
  v.postProcessControl = &postProcess.AddComponent<PostProcessControl>();
  v.postProcessControl->speed = flashSpeed;
  const SettingsStore* store = engine.GetService<SettingsStore>();
  if (store && SettingsStoreExtra::GetBool(*store, keys::kReduceFlashing)) {
    v.postProcessControl->speed = kGentleFlashSpeed;
    v.postProcessControl->fullHueShift = kGentleHueShift;
  }
  if (store && SettingsStoreExtra::GetBool(*store, keys::kReduceShake)) {
    v.cameraShake->ShakeAmplitude = 0;
  }

  AddParallaxLayer(engine, FindSprite(renderer, "Background_Far"), kParallaxFarY, 0, view);
  AddParallaxLayer(engine, FindSprite(renderer, "Background_Near"), kParallaxNearY, 1, view);

  if (const Sprite* sky = FindSprite(renderer, "Background_Sky")) {
    const float w = sky->size().x;
    for (int i = 0; static_cast<float>(i) * w < kSkyWidth; ++i) {
      Object& strip = engine.CreateObject("Sky", &cameraObject);
      strip.transform().SetLocalPosition(
          {kSkyStart.x + static_cast<float>(i) * w, kSkyStart.y, kSkyStart.z});
      auto& sr = strip.AddComponent<SpriteRenderer>();
      sr.SetSprite(sky);
      sr.SetSortingLayerName("Background");
    }
  }

  v.grid = &engine.CreateObject("Grid");
  return v;
}

Glimmet BuildGlimmet(Engine& engine, const Renderer* renderer) {
  Glimmet g;
  Object& glimmet = engine.CreateObject("Glimmet");
  g.object = &glimmet;
  glimmet.SetTag("Player");
  glimmet.SetLayer(kPlayerLayer);
  glimmet.transform().SetPosition(kGlimmetStart);
  glimmet.AddComponent<Rigidbody2D>(BodyDef{
      .mass = kGlimmetMass, .freezeRotation = true, .continuous = true, .interpolate = true});
  g.circle = &glimmet.AddComponent<CircleCollider2D>(
      kGlimmetRadius, ColliderDef{.offset = {0, kGlimmetRadius}, .friction = 0});
  g.box = &glimmet.AddComponent<BoxCollider2D>(
      kGlimmetBox, ColliderDef{.offset = {0, kGlimmetRadius + kGlimmetBoxRaise}, .friction = 0});
  Object& feet = engine.CreateObject("GroundCheck", &glimmet);
  auto& sensor = glimmet.AddComponent<GroundedCheck2D>();
  sensor.WhatIsGround = LayerBit(kGroundLayer);
  sensor.GroundCheck = &feet;
  sensor.coyoteTimeDuration = coyoteTimeDuration;
  // The sprite is a child kept on the pixel grid while grounded, with its outline behind it.
  Object& spriteObject = engine.CreateObject("Sprite", &glimmet);
  auto& glimmetSprite = spriteObject.AddComponent<SpriteRenderer>();
  g.sprite = &glimmetSprite;
  glimmetSprite.SetSprite(FindSprite(renderer, "GlimmetRun_0"));
  glimmetSprite.SetSortingLayerName("Player");
  glimmetSprite.SetSortingOrder(1);
  spriteObject.AddComponent<CustomColorSwap>().isPlayer = true;
  g.animator = &spriteObject.AddComponent<Animator>(GlimmetController(renderer));
  spriteObject.AddComponent<AnimationSound>().soundName = kRollSound;
  spriteObject.AddComponent<PlayerSpriteCorrection>().offsetY = offsetY;
  Object& outlineObject = engine.CreateObject("Outline", &spriteObject);
  auto& outlineSprite = outlineObject.AddComponent<SpriteRenderer>(SpriteRendererDef{
      .sprite = FindSprite(renderer, "GlimmetRunOutline_0"), .sortingLayer = "Player"});
  auto& outline = outlineObject.AddComponent<PlayerSpriteOutline>();
  outline.mainSprite = &glimmetSprite;
  outline.thisSprite = &outlineSprite;
  auto& landing = glimmet.AddComponent<Landing>();
  landing.landingVelocityMinTrigger = landingVelocityMinTrigger;
  sensor.OnLandEvent.Add([&landing] { landing.PlaySound(); });

  Object& crownObject = engine.CreateObject("Crown", &glimmet);
  crownObject.transform().SetLocalPosition(kCrownOffset);
  crownObject.AddComponent<SpriteRenderer>().SetSortingLayerName("Player");
  g.crown = &crownObject.AddComponent<Crown>();
  g.crown->crowns = {FindSprite(renderer, "CrownDaily"), FindSprite(renderer, "CrownWeekly"),
                     FindSprite(renderer, "CrownMonthly"), FindSprite(renderer, "CrownAllTime")};

  // The trail pixels, laid by the glimmet and left by its slime.
  Object& trailPool = engine.CreateObject("TrailParticles");
  auto& trailParticles = trailPool.AddComponent<ObjectPool>();
  g.trailParticles = &trailParticles;
  trailParticles.objTemplate = TrailPixelTemplate(renderer);
  trailParticles.createOnStart = trailPixelsOnStart;
  g.trailStartPos = &engine.CreateObject("TrailStartPos", &glimmet);
  g.trailStartPos->transform().SetLocalPosition(kTrailStartOffset);

  Object& spinSlime = engine.CreateObject("SpinningSlime", &glimmet);
  spinSlime.transform().SetLocalPosition({0, kGlimmetRadius, 0});
  spinSlime.AddComponent<ParticleSystem>(SlimeDef(kSpinningSlimeRate));
  g.spinningSlime = &spinSlime.AddComponent<SpinningSlimeColors>();
  g.spinningSlime->trailParticles = &trailParticles;
  Object& landSlime = engine.CreateObject("LandingSlime", &glimmet);
  landSlime.transform().SetLocalPosition(kLandingSlimeOffset);
  landSlime.AddComponent<ParticleSystem>(SlimeDef(0));
  auto& landingSlime = landSlime.AddComponent<LandingSlimeColors>();
  landingSlime.trailParticles = &trailParticles;
  landingSlime.landingVelocityMinTrigger = slimeLandingVelocityMinTrigger;
  sensor.OnLandEvent.Add([&landingSlime] { landingSlime.ToggleSlime(true); });
  return g;
}

Teleport BuildTeleport(Engine& engine, const Renderer* renderer, Object& glimmet) {
  Teleport t;
  const Sprite* teleportSprite = FindSprite(renderer, "Teleport_0");
  Object& lineObject = engine.CreateObject("TeleportLine");
  t.line = &lineObject.AddComponent<ParticleSystem>(
      ParticleSystemDef{.maxParticles = 256,
                        .duration = 1,
                        .looping = false,
                        .playOnAwake = false,
                        .startLifetime = FloatRange(0.3f, 0.6f),
                        .startSpeed = FloatRange(0.02f, 0.1f),
                        .startSize = 0.03f,
                        .rateOverTime = 0,
                        .bursts = {{0, 0}},
                        .shape = ParticleShape::Line,
                        .sprite = teleportSprite,
                        .sortingLayer = "Effects"});
  lineObject.AddComponent<TeleportationColors>();
  Object& beamObject = engine.CreateObject("TeleportBeam", &glimmet);
  beamObject.transform().SetLocalPosition({0, kGlimmetRadius, 0});
  t.beam = &beamObject.AddComponent<ParticleSystem>(
      ParticleSystemDef{.maxParticles = 128,
                        .playOnAwake = false,
                        .startLifetime = FloatRange(0.3f, 0.5f),
                        .startSpeed = FloatRange(0.05f, 0.2f),
                        .startSize = FloatRange(0.01f, 0.03f),
                        .rateOverTime = 60,
                        .radius = 0.05f,
                        .sprite = FindSprite(renderer, "Beam_2"),
                        .sortingLayer = "Effects"});
  beamObject.AddComponent<TeleportationTrailColors>();
  Object& burstObject = engine.CreateObject("TeleportEndBurst", &glimmet);
  burstObject.transform().SetLocalPosition({0, kGlimmetRadius, 0});
  t.endBurst = &burstObject.AddComponent<ParticleSystem>(
      ParticleSystemDef{.maxParticles = 64,
                        .duration = 0.2f,
                        .looping = false,
                        .playOnAwake = false,
                        .startLifetime = FloatRange(0.2f, 0.4f),
                        .startSpeed = FloatRange(0.3f, 0.6f),
                        .startSize = 0.03f,
                        .rateOverTime = 0,
                        .bursts = {{0, 24}},
                        .radius = 0.02f,
                        .sprite = teleportSprite,
                        .sortingLayer = "Effects"});
  burstObject.AddComponent<TeleportationColors>();
  Object& pickupLine = engine.CreateObject("TeleportPickupLine");
  t.pickupLine = &pickupLine;
  pickupLine.SetTag("CollectablesPickupLine");
  pickupLine.SetLayer(kPlayerLayer);  // meets the drops
  pickupLine.AddComponent<Rigidbody2D>(BodyDef{.type = BodyType::Kinematic, .gravityScale = 0});
  pickupLine.AddComponent<BoxCollider2D>(
      kPickupLineSize, ColliderDef{.isTrigger = true, .offset = {0, kPickupLineSize.y / 2}});
  pickupLine.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = FindSprite(renderer, "PickupLine"),
                        .color = Color(1, 1, 1, kPickupLineAlpha),
                        .sortingLayer = "Effects"});
  return t;
}

PowerUi BuildPowerUi(Engine& engine, const Renderer* renderer, const RunView& v) {
  PowerUi u;
  Object& uiObject = *v.ui;
  Object& powerBarObject = engine.CreateObject("PowerBar", &uiObject);
  u.powerBarObject = &powerBarObject;
  powerBarObject.transform().SetLocalPosition({0, 0, kPowerBarDepth});
  PinToCorner(powerBarObject, kPowerBarCorner, kPowerBarOffset);
  powerBarObject.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = FindSprite(renderer, "PowerBar_0"),
                        .sortingLayer = "UI",
                        .sortingOrder = kHudSortingOrder});
  auto& powerBar = powerBarObject.AddComponent<PowerBar>();
  u.powerBar = &powerBar;
  for (int i = 0; i <= maxPowerLevel; ++i) {
    powerBar.PowerLevelImages.push_back(FindSprite(renderer, "PowerBar_" + std::to_string(i)));
  }
  powerBar.blinkSpeed = power_bar::blinkSpeed;

  Object& buttonObject = engine.CreateObject("HyperSpeedButton", &uiObject);
  buttonObject.SetLayer(kUiLayer);
  buttonObject.transform().SetLocalPosition(kHyperSpeedButtonPosition);
  buttonObject.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = FindSprite(renderer, "HyperSpeedButton"),
                        .sortingLayer = "UI",
                        .sortingOrder = kHudSortingOrder});
  buttonObject.AddComponent<BoxCollider2D>(
      kHyperSpeedButtonSize, ColliderDef{.isTrigger = true, .offset = kHyperSpeedButtonCentre});
  Object& labelObject = engine.CreateObject("Label", &buttonObject);
  labelObject.transform().SetLocalPosition(kHyperSpeedLabelOffset);
  auto& label = labelObject.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = FindSprite(renderer, "Label_HyperSpeed"),
                        .sortingLayer = "UI",
                        .sortingOrder = kHudSortingOrder + 1});
  auto& hyperSpeedButton = buttonObject.AddComponent<HyperSpeedUI>();
  u.hyperSpeedButton = &hyperSpeedButton;
  hyperSpeedButton.text = &label;
  hyperSpeedButton.cam = v.pixelCamera;
  hyperSpeedButton.moveSpeed = hyper_speed_button::moveSpeed;
  hyperSpeedButton.blinkSpeed = hyper_speed_button::blinkSpeed;

  Object& barsObject = engine.CreateObject("HyperSpeedTimeBars", &uiObject);
  barsObject.transform().SetLocalPosition(kHyperSpeedBarsPosition);
  auto& hyperSpeedTimeBar = barsObject.AddComponent<HyperSpeedTimeBar>();
  u.hyperSpeedTimeBar = &hyperSpeedTimeBar;
  for (int i = 0; i < kHyperSpeedBars; ++i) {
    Object& bar = engine.CreateObject("TimeBar", &barsObject);
    bar.transform().SetLocalPosition({-kHyperSpeedBarSpacing * static_cast<float>(i), 0, 0});
    bar.transform().SetLocalScale({1, maxBarLength, 1});
    bar.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = FindSprite(renderer, "HyperSpeedTimeBar"),
                          .sortingLayer = "UI",
                          .sortingOrder = kHudSortingOrder});
    hyperSpeedTimeBar.bars.push_back(&bar);
  }
  hyperSpeedTimeBar.maxBarLength = maxBarLength;
  hyperSpeedTimeBar.cam = v.pixelCamera;
  return u;
}

Player& AddPlayer(const RunView& v, const Glimmet& g, const Teleport& t, const PowerUi& u) {
  auto& player = g.object->AddComponent<Player>();
  player.playerAni = g.animator;
  player.maxMoveSpeed = maxMoveSpeed;
  player.BoostedMoveSpeed = BoostedMoveSpeed;
  player.minDistance = minDistance;
  player.levelCenter = v.view;
  player.col = g.circle;
  player.col2 = g.box;
  player.spriteRenderer = g.sprite;
  player.jumpBufferTime = jumpBufferTime;
  player.jumpForce = jumpForce;
  player.m_PowerLevel = m_PowerLevel;
  player.maxPowerLevel = maxPowerLevel;
  player.m_PowerBar = u.powerBar;
  player.TeleportCost = TeleportCost;
  player.teleportEndBurst = t.endBurst;
  player.teleportBeamParticles = t.beam;
  player.teleportLine = t.line;
  player.teleportPickupLine = t.pickupLine;
  player.cameraShake = v.cameraShake;
  player.postProcessControl = v.postProcessControl;
  player.trailParticles = g.trailParticles;
  player.trailStartPos = g.trailStartPos;
  player.TrailLayerCheck = LayerBit(kGroundLayer);
  player.spinningSlime = g.spinningSlime;
  player.crown = g.crown;
  player.hyperSpeedTimeBar = u.hyperSpeedTimeBar;
  player.hyperSpeedDuration = hyperSpeedDuration;
  player.hyperSpeedCostInterval = hyperSpeedCostInterval;
  player.hyperSpeedYMoveSpeed = hyperSpeedYMoveSpeed;
  player.hyperSpeedYMoveDistance = hyperSpeedYMoveDistance;
  return player;
}

namespace {

// The level manager's zone with the stages, the game manager with its points popups, the
// touch controls and the countdown.
struct Level {
  LevelManager* level = nullptr;
  GameManager* game = nullptr;
  MobileControl* mobileControl = nullptr;
};

Level BuildLevel(Engine& engine, const Renderer* renderer, const RunView& v, const PowerUi& u,
                 const RunSceneDef& def) {
  Level out;
  StageTemplateDef stageDef{.baseY = kStageBaseY,
                            .groundLayer = kGroundLayer,
                            .triggerLayer = kStageTriggerLayer,
                            .collectibleLayer = kCollectibleLayer,
                            .tutorialLayer = kTutorialLayer,
                            .dropRadius = kDropRadius,
                            .dropDestroyDistance = DestroyDistance,
                            .renderer = renderer};
  stageDef.addStep = def.addStep;

  Object& zone = engine.CreateObject("LevelManager", v.view);
  zone.SetLayer(kZoneLayer);
  zone.transform().SetLocalScale({kZoneScale, kZoneScale, 1});
  auto& zoneBox = zone.AddComponent<BoxCollider2D>(kZoneStartSize, ColliderDef{.isTrigger = true});
  auto& level = zone.AddComponent<LevelManager>();
  out.level = &level;
  if (def.randomStages) {
    std::vector<Template> defaults = StageTemplates("default", stageDef);
    if (!defaults.empty()) level.defaultStage = defaults.front();
  }
  level.startStages = StageTemplates(def.startStagesPrefix, stageDef);
  if (def.randomStages) {
    level.easyStagesTemplates = StageTemplates("easy_", stageDef);
    level.mediumStagesTemplates = StageTemplates("medium_", stageDef);
    level.hardStagesTemplates = StageTemplates("hard_", stageDef);
  }
  level.m_EasyRange = m_EasyRange;
  level.m_HardRange = m_HardRange;
  level.m_TileGrid = v.grid;
  level.gameOverCollider = &zoneBox;
  level.colliderPadding = colliderPadding;
  level.defaultLevelSpeed = defaultLevelSpeed;
  level.isTutorial = def.isTutorial;

  // The game manager; its children are the pooled points popups.
  Object& managerObject = engine.CreateObject("GameManager");
  auto& pool = managerObject.AddComponent<ObjectPool>();
  pool.objTemplate = PointsGainedTextTemplate();
  pool.createOnStart = pointsPopupsOnStart;
  pool.CreateInParent = true;
  auto& game = managerObject.AddComponent<GameManager>();
  out.game = &game;
  game.m_TimeToStart = m_TimeToStart;
  game.pointsGainedTextPool = &pool;
  game.hyperspeedValue = hyperspeedValue;
  game.cam = v.pixelPerfect;
  game.hyperSpeedButton = u.hyperSpeedButton;
  game.isTutorial = def.isTutorial;

  out.mobileControl = &engine.CreateObject("MobileControl").AddComponent<MobileControl>();
  engine.CreateObject("KeyControl").AddComponent<KeyControl>().hyperSpeedButton =
      u.hyperSpeedButton;

  // The countdown in the middle of the view.
  Object& countdown = engine.CreateObject("Countdown", v.camera);
  countdown.transform().SetLocalPosition(kCountdownPosition);
  countdown.AddComponent<SpriteRenderer>().SetSortingLayerName("UI");
  auto& countdownAni = countdown.AddComponent<Animator>(CountdownController(renderer));
  countdown.AddComponent<Countdown>().countdownAni = &countdownAni;
  if (engine.sceneName() == "Game" && engine.previousSceneName() == "Game" &&
      QuickRestartOn(engine)) {
    // A quick restart: the same "3", "2", "1", faster.
    game.m_TimeToStart = kQuickTimeToStart;
    countdownAni.SetSpeed(m_TimeToStart / kQuickTimeToStart);
  }
  return out;
}

// The HUD, the game-over screens (of a run that can be lost) and the panel transition, all
// under the camera.
LevelUI& BuildRunHud(Engine& engine, const RunView& v, const PowerUi& u, const Level& l,
                     const RunSceneDef& def) {
  LevelUI& hud = BuildHud(engine, *v.ui, u.powerBarObject);
  MenuUI* settings = nullptr;  // the pause panel opens the game-over screen's settings menu
  if (def.gameOverScreens) {
    const GameOverObjects gameOver = BuildGameOverScreens(engine, *v.ui);
    l.game->m_GameOverScreen = gameOver.touch;
    l.level->m_GameOverScreen = gameOver.touch;
    if (gameOver.touch->settingsMenu)
      settings = gameOver.touch->settingsMenu->GetComponent<MenuUI>();
  }
  BuildPauseScreen(engine, *v.ui, settings);
  BuildTransition(engine, *v.camera);
  return hud;
}

}  // namespace

RunScene BuildRunScene(Engine& engine, const RunSceneDef& def) {
  EnsureSurvivors(engine);
  Engine::Batch batch(engine);
  const Renderer* renderer = engine.GetService<Renderer>();
  PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
  world.SetGravity({0, -kWorldGravity});
  ApplyLayerMatrix(world);
  // Stages switch on and off with all their colliders, hyper speed brings them fast: the
  // world's high-water mark is reached here, not during the run.
  world.Reserve(kReservedBodies, kReservedColliders);

  const RunView view = BuildView(engine, renderer);
  const Glimmet glimmet = BuildGlimmet(engine, renderer);
  const Teleport teleport = BuildTeleport(engine, renderer, *glimmet.object);
  const PowerUi powerUi = BuildPowerUi(engine, renderer, view);
  Player& player = AddPlayer(view, glimmet, teleport, powerUi);
  const Level level = BuildLevel(engine, renderer, view, powerUi, def);
  LevelUI& hud = BuildRunHud(engine, view, powerUi, level, def);
  return RunScene{.view = view.view,
                  .camera = view.camera,
                  .player = &player,
                  .level = level.level,
                  .game = level.game,
                  .mobileControl = level.mobileControl,
                  .hud = &hud};
}

// ---- The Game scene: the endless run, lost when the glimmet leaves the view.
void BuildGameScene(Engine& engine) { (void)BuildRunScene(engine, RunSceneDef{}); }

}  // namespace qm::content
