#include "content/game_scene.h"

#include <memory>
#include <vector>

#include "content/assets.h"
#include "content/game_over.h"
#include "content/hud.h"
#include "content/layers.h"
#include "content/survivors.h"
#include "content/transition.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "player/grounded_check_2d.h"
#include "player/landing.h"
#include "player/mobile_control.h"
#include "player/player.h"
#include "run/countdown.h"
#include "run/crown.h"
#include "run/distance_score_calc.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "run/level_mover.h"
#include "run/object_pool.h"
#include "run/stage_template.h"
#include "screens/level_ui.h"
#include "ui/pixel_camera.h"

namespace qm::content {
namespace {

// ---- Scene-configured values, named as the components name them.
// GameManager
constexpr float m_TimeToStart = 3.0f;    // seconds: "3", "2", "1", then the run
constexpr float hyperspeedValue = 2.4f;  // world units per second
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

// ---- The jump: 3.5 tiles high and 5 tiles far at the default speed. The level speed is also
// the glimmet's gravity scale, so the world's gravity is set for it.
constexpr float kTile = 0.16f;
constexpr float kJumpHeight = 3.5f * kTile;                       // world units
constexpr float kJumpAirTime = 5.0f * kTile / defaultLevelSpeed;  // seconds, up and down
constexpr float kJumpSpeed = 4.0f * kJumpHeight / kJumpAirTime;   // world units per second
constexpr float kEffectiveGravity = 2.0f * kJumpSpeed / kJumpAirTime;
constexpr float kWorldGravity = kEffectiveGravity / defaultLevelSpeed;
constexpr float kGlimmetMass = jumpForce / kJumpSpeed;  // kilograms

// ---- Layout.
constexpr float kStageBaseY = -0.96f;  // the stages' bottom edge (12 rows reach 0.96)
// The view starts with its left edge (half of 320 game pixels to the left) where the first
// stage begins, at -1.28.
constexpr Vec3 kViewStart{-1.28f + 1.6f, 0, 0};
constexpr Vec3 kGlimmetStart{kViewStart.x + minDistance, kStageBaseY + 3 * kTile, 0};
constexpr float kGlimmetRadius = 0.08f;
constexpr Vec2 kGlimmetBox{0.12f, 0.1f};
constexpr float kDropRadius = 0.05f;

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
  c->states = {{"Idle", clip("GlimmetIdle"), 1},
               {"Run", clip("GlimmetRun"), 1},
               {"Roll", clip("GlimmetRoll"), 1}};
  c->transitions = {{"Idle", "Run", {{ConditionMode::IfNot, "GamePaused"}}},
                    {"Run", "Roll", {{ConditionMode::If, "Roll"}}},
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

void SetLayerMatrix(PhysicsWorld& world) {
  const int ours[] = {kGroundLayer, kPlayerLayer,   kCollectibleLayer, kStageTriggerLayer,
                      kZoneLayer,   kTutorialLayer, kParticleLayer};
  for (int a : ours) {
    for (int b : ours) world.SetLayerCollision(a, b, false);
  }
  const std::pair<int, int> meet[] = {
      {kGroundLayer, kPlayerLayer},   {kZoneLayer, kStageTriggerLayer},
      {kZoneLayer, kPlayerLayer},     {kCollectibleLayer, kPlayerLayer},
      {kTutorialLayer, kPlayerLayer}, {kParticleLayer, kGroundLayer}};
  for (auto [a, b] : meet) world.SetLayerCollision(a, b, true);
}

std::vector<Template> StageTemplates(const char* prefix, const StageTemplateDef& def) {
  std::vector<Template> out;
  std::string error;
  auto maps = LoadStageMaps((AssetDir() / "stages").string(), prefix, &error);
  if (!maps) {
    Log::Write(LogLevel::Error, "run", error);
    return out;
  }
  for (StageMap& m : *maps)
    out.push_back(MakeStageTemplate(std::make_shared<StageMap>(std::move(m)), def));
  return out;
}

}  // namespace

AutoplayDef GameAutoplayDef(uint64_t seed) {
  return AutoplayDef{.seed = seed, .groundMask = LayerBit(kGroundLayer)};
}

void BuildGameScene(Engine& engine) {
  EnsureSurvivors(engine);
  Engine::Batch batch(engine);
  const Renderer* renderer = engine.GetService<Renderer>();
  PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
  world.SetGravity({0, -kWorldGravity});
  SetLayerMatrix(world);

  // The view: a body moved by the level mover, carrying the camera and the zone. It is dynamic
  // (without gravity, holding only the zone's trigger) so that the zone meets the stages'
  // triggers, which stand still in the level.
  GameObject& view = engine.CreateObject("LevelMover");
  view.transform().SetPosition(kViewStart);
  view.AddComponent<Rigidbody2D>(
      BodyDef{.type = BodyType::Dynamic, .gravityScale = 0, .freezeRotation = true});
  auto& mover = view.AddComponent<LevelMover>();
  mover.gameSpeed = gameSpeed;
  mover.menuSpeed = menuSpeed;
  view.AddComponent<DistanceScoreCalc>().travelDistanceStep = travelDistanceStep;

  GameObject& cameraObject = engine.CreateObject("Main Camera", &view);
  cameraObject.SetTag("MainCamera");
  cameraObject.transform().SetLocalPosition({0, 0, -10});
  cameraObject.AddComponent<Camera>(CameraDef{.backgroundColor = Color(0.36f, 0.62f, 0.86f)});
  auto& pixelPerfect = cameraObject.AddComponent<PixelPerfectCamera>();
  cameraObject.AddComponent<PixelCamera>();

  if (const Sprite* sky = FindSprite(renderer, "Background_Sky")) {
    const float w = sky->size().x;
    for (int i = 0; i * w < 4.0f; ++i) {
      GameObject& strip = engine.CreateObject("Sky", &cameraObject);
      strip.transform().SetLocalPosition({-2.0f + static_cast<float>(i) * w, -0.9f, 10});
      auto& sr = strip.AddComponent<SpriteRenderer>();
      sr.SetSprite(sky);
      sr.SetSortingLayerName("Background");
    }
  }

  // The tile grid and the stages.
  GameObject& grid = engine.CreateObject("Grid");
  const StageTemplateDef stageDef{.baseY = kStageBaseY,
                                  .groundLayer = kGroundLayer,
                                  .triggerLayer = kStageTriggerLayer,
                                  .collectibleLayer = kCollectibleLayer,
                                  .tutorialLayer = kTutorialLayer,
                                  .dropRadius = kDropRadius,
                                  .dropDestroyDistance = DestroyDistance,
                                  .renderer = renderer};

  // The glimmet.
  GameObject& glimmet = engine.CreateObject("Glimmet");
  glimmet.SetTag("Player");
  glimmet.SetLayer(kPlayerLayer);
  glimmet.transform().SetPosition(kGlimmetStart);
  auto& body = glimmet.AddComponent<Rigidbody2D>(
      BodyDef{.mass = kGlimmetMass, .freezeRotation = true, .continuous = true});
  auto& circle = glimmet.AddComponent<CircleCollider2D>(
      kGlimmetRadius, ColliderDef{.offset = {0, kGlimmetRadius}, .friction = 0});
  auto& box = glimmet.AddComponent<BoxCollider2D>(
      kGlimmetBox, ColliderDef{.offset = {0, kGlimmetRadius + 0.02f}, .friction = 0});
  GameObject& feet = engine.CreateObject("GroundCheck", &glimmet);
  auto& sensor = glimmet.AddComponent<GroundedCheck2D>();
  sensor.WhatIsGround = LayerBit(kGroundLayer);
  sensor.GroundCheck = &feet;
  sensor.coyoteTimeDuration = coyoteTimeDuration;
  auto& glimmetSprite = glimmet.AddComponent<SpriteRenderer>();
  glimmetSprite.SetSprite(FindSprite(renderer, "GlimmetRun_0"));
  glimmetSprite.SetSortingLayerName("Player");
  auto& animator = glimmet.AddComponent<Animator>(GlimmetController(renderer));
  auto& landing = glimmet.AddComponent<Landing>();
  landing.landingVelocityMinTrigger = landingVelocityMinTrigger;
  sensor.OnLandEvent.Add([&landing] { landing.PlaySound(); });

  GameObject& crownObject = engine.CreateObject("Crown", &glimmet);
  crownObject.transform().SetLocalPosition({0, 0.22f, 0});
  crownObject.AddComponent<SpriteRenderer>().SetSortingLayerName("Player");
  auto& crown = crownObject.AddComponent<Crown>();
  crown.crowns = {FindSprite(renderer, "CrownDaily"), FindSprite(renderer, "CrownWeekly"),
                  FindSprite(renderer, "CrownMonthly"), FindSprite(renderer, "CrownAllTime")};

  // Where collected drops fly: the power bar's place in the top-left corner of the view.
  GameObject& powerBar = engine.CreateObject("PowerBar", &cameraObject);
  powerBar.transform().SetLocalPosition({-1.3f, 0.72f, 10});
  {
    auto& sr = powerBar.AddComponent<SpriteRenderer>();
    sr.SetSprite(FindSprite(renderer, "PowerBar_0"));
    sr.SetSortingLayerName("UI");
  }

  auto& player = glimmet.AddComponent<Player>();
  player.playerAni = &animator;
  player.maxMoveSpeed = maxMoveSpeed;
  player.BoostedMoveSpeed = BoostedMoveSpeed;
  player.minDistance = minDistance;
  player.levelCenter = &view;
  player.col = &circle;
  player.col2 = &box;
  player.spriteRenderer = &glimmetSprite;
  player.jumpBufferTime = jumpBufferTime;
  player.jumpForce = jumpForce;
  player.TrailLayerCheck = LayerBit(kGroundLayer);
  player.crown = &crown;
  player.m_PowerBar = &powerBar;
  (void)body;

  // The level manager's zone rides with the view; scaled by two so that the size it computes
  // from the view's corner (half the view plus padding) covers the whole view.
  GameObject& zone = engine.CreateObject("LevelManager", &view);
  zone.SetLayer(kZoneLayer);
  zone.transform().SetLocalScale({2, 2, 1});
  auto& zoneBox = zone.AddComponent<BoxCollider2D>(
      Vec2{1.6f + colliderPadding.horizontal, 0.9f + colliderPadding.vertical},
      ColliderDef{.isTrigger = true});
  auto& level = zone.AddComponent<LevelManager>();
  {
    std::vector<Template> defaults = StageTemplates("default", stageDef);
    if (!defaults.empty()) level.defaultStage = defaults.front();
  }
  level.startStages = StageTemplates("start_", stageDef);
  level.easyStagesTemplates = StageTemplates("easy_", stageDef);
  level.mediumStagesTemplates = StageTemplates("medium_", stageDef);
  level.hardStagesTemplates = StageTemplates("hard_", stageDef);
  level.m_EasyRange = m_EasyRange;
  level.m_HardRange = m_HardRange;
  level.m_TileGrid = &grid;
  level.gameOverCollider = &zoneBox;
  level.colliderPadding = colliderPadding;
  level.defaultLevelSpeed = defaultLevelSpeed;

  // The game manager; its children are the pooled points popups.
  GameObject& managerObject = engine.CreateObject("GameManager");
  auto& pool = managerObject.AddComponent<ObjectPool>();
  pool.objTemplate = PointsGainedTextTemplate();
  pool.createOnStart = pointsPopupsOnStart;
  pool.CreateInParent = true;
  auto& game = managerObject.AddComponent<GameManager>();
  game.m_TimeToStart = m_TimeToStart;
  game.pointsGainedTextPool = &pool;
  game.hyperspeedValue = hyperspeedValue;
  game.cam = &pixelPerfect;

  engine.CreateObject("MobileControl").AddComponent<MobileControl>();

  // The countdown in the middle of the view.
  GameObject& countdown = engine.CreateObject("Countdown", &cameraObject);
  countdown.transform().SetLocalPosition({0, 0.2f, 10});
  countdown.AddComponent<SpriteRenderer>().SetSortingLayerName("UI");
  auto& countdownAni = countdown.AddComponent<Animator>(CountdownController(renderer));
  countdown.AddComponent<Countdown>().countdownAni = &countdownAni;

  // The HUD, the game-over screens and the panel transition, all under the camera.
  BuildHud(engine, cameraObject, &powerBar);
  const GameOverObjects gameOver = BuildGameOverScreens(engine, cameraObject);
  game.m_GameOverScreen = gameOver.touch;
  level.m_GameOverScreen = gameOver.touch;
  BuildTransition(engine, cameraObject);
}

std::optional<GameSummary> ReadGameSummary(const Engine& engine) {
  const GameManager* game = GameManager::instance.get();
  if (!game) return std::nullopt;
  GameSummary s;
  s.gameState = GameStateName(game->gameState());
  s.score = game->score;
  s.highscore = game->highscore;
  s.dropsCollected = game->dropsCollected();
  if (const LevelManager* level = LevelManager::instance.get())
    s.stagesPlaced = level->stagesPlaced();
  if (const Player* p = engine.FindObjectOfType<Player>(true))
    s.distance = p->transform().position().x;
  return s;
}

}  // namespace qm::content
