#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "content/layers.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "run/collectibles.h"
#include "run/game_manager.h"
#include "screens/game_over_mobile.h"
#include "ui/button.h"

namespace qm {
namespace {

constexpr float kStep = 0.02f;           // world units between edge probes
constexpr float kPitDepth = 0.12f;       // a drop deeper than this ahead counts as an edge
constexpr float kWallHeight = 0.06f;     // the wall probe runs this far above the ground
constexpr float kDropLow = 0.2f;         // drops this far above the feet are worth a jump ...
constexpr float kDropHigh = 0.56f;       // ... up to the top of a jump
constexpr float kTargetLift = 0.06f;     // world units above the ground a teleport aims at
constexpr float kTargetFooting = 0.16f;  // ground this long must follow the teleport's target
constexpr float kTargetMin = 0.32f;      // world units: nearer targets are no swipe
constexpr double kPressInterval = 0.5;   // seconds between presses of the button
constexpr float kViewMargin = 0.6f;      // world units a teleport keeps from the view's right edge
constexpr float kFallProbe = 1.0f;       // world units below a falling glimmet that count as ground

// The screen point the touch controls turn back into this world point (they squeeze full-screen
// positions into the camera's viewport first).
Vec2 TouchPointOf(const Camera& camera, Vec2 world) {
  const Vec3 p = camera.WorldToScreenPoint(Vec3(world));
  const ViewRect r = camera.rect();
  const ViewRect px = camera.pixelRect();
  if (r.width <= 0 || r.height <= 0) return p.xy();
  return {(p.x - px.x) / r.width, (p.y - px.y) / r.height};
}

}  // namespace

AutoplayController::AutoplayController(Engine& engine, const AutoplayDef& def)
    : engine_(engine), def_(def), random_(def.seed) {
  drops_.reserve(1024);
  jitter_ = random_.Range(-def_.leadJitter, def_.leadJitter);
}

void AutoplayController::OnSceneLoaded() {
  glimmet_ = nullptr;
  dropsKnown_ = false;
  runCounted_ = false;
  nextPressTime_ = 0;
}

void AutoplayController::OnSceneUnload() {
  glimmet_ = nullptr;
  drops_.clear();
  dropsKnown_ = false;
}

Object* AutoplayController::Glimmet() {
  if (glimmet_ && !glimmetLife_.expired() && !glimmet_->destroyed()) return glimmet_;
  glimmet_ = engine_.FindWithTag(def_.playerTag);
  if (glimmet_) glimmetLife_ = glimmet_->lifeToken();
  return glimmet_;
}

void AutoplayController::CollectDrops() {
  if (dropsKnown_) return;
  drops_.clear();
  std::vector<Collectibles*> found;
  engine_.FindObjectsOfType(found, /*includeInactive=*/true);
  for (Collectibles* c : found) drops_.push_back(&c->object());
  dropsKnown_ = true;
}

bool AutoplayController::Grounded(const PhysicsWorld& world, Vec2 feet, float& groundY) const {
  auto hit = world.Raycast(feet + Vec2{0, 0.02f}, {0, -1}, 0.02f + def_.feetProbe, def_.groundMask,
                           /*includeTriggers=*/false);
  if (!hit) return false;
  groundY = hit->point.y;
  return true;
}

bool AutoplayController::ShouldJump(const PhysicsWorld& world, Vec2 feet, float groundY) {
  obstacle_ = Obstacle::None;
  // A wall or a step in front.
  if (auto wall = world.Raycast({feet.x, groundY + kWallHeight}, {1, 0}, def_.wallLead + jitter_,
                                def_.groundMask, false)) {
    obstacle_ = Obstacle::Wall;
    return true;
  }
  // An edge in front: the first probe that finds no ground close below.
  for (float d = kStep; d <= def_.lookAhead; d += kStep) {
    auto below = world.Raycast({feet.x + d, groundY + 0.02f}, {0, -1}, 0.02f + kPitDepth,
                               def_.groundMask, false);
    if (!below) {
      if (d > def_.edgeLead + jitter_) return false;
      obstacle_ = Obstacle::Edge;
      edgeAhead_ = d;
      return true;
    }
  }
  // A drop above the path, when the ground goes on under the whole jump.
  for (Object* drop : drops_) {
    if (!drop->activeInHierarchy()) continue;
    const Vec3 p = drop->transform().position();
    const float ahead = p.x - feet.x;
    const float above = p.y - groundY;
    if (std::fabs(ahead - def_.dropSeek) > kStep || above < kDropLow || above > kDropHigh) continue;
    obstacle_ = Obstacle::Drop;
    return true;
  }
  return false;
}

bool AutoplayController::JumpClears(const PhysicsWorld& world, Vec2 feet, float groundY) const {
  switch (obstacle_) {
    case Obstacle::Wall:
      return !world.Raycast({feet.x, groundY + def_.jumpClearance}, {1, 0}, def_.wallLead + 0.3f,
                            def_.groundMask, false);
    case Obstacle::Edge:
      // Somewhere to land within reach beyond the edge, not far below or above.
      for (float d = edgeAhead_; d <= edgeAhead_ + def_.jumpReach; d += kStep) {
        const float top = groundY + def_.jumpClearance;
        auto below = world.Raycast({feet.x + d, top}, {0, -1}, def_.jumpClearance + kPitDepth,
                                   def_.groundMask, false);
        if (below && below->point.y < top - 0.01f) return true;
      }
      return false;
    case Obstacle::Drop:
    case Obstacle::None:
      return true;
  }
  return true;
}

bool AutoplayController::TeleportTarget(const PhysicsWorld& world, Vec2 feet, float groundY,
                                        Vec2& target) const {
  const float top = groundY + 2 * def_.jumpClearance;
  const auto groundAt = [&](float x, float& y) {
    auto hit = world.Raycast({x, top}, {0, -1}, 4 * def_.jumpClearance, def_.groundMask, false);
    if (!hit || hit->point.y >= top - 0.01f) return false;  // inside a wall, or nothing
    y = hit->point.y;
    return true;
  };
  // Never beyond the view: the run ends when the glimmet leaves it.
  float reach = def_.teleportReach;
  if (const Camera* camera = Camera::main(engine_)) {
    const ViewRect px = camera->pixelRect();
    const float right = camera->ScreenToWorldPoint(Vec3(px.x + px.width, px.y, 0)).x;
    reach = std::min(reach, right - kViewMargin - feet.x);
  }
  for (float d = reach; d >= kTargetMin; d -= kStep) {
    float y = 0;
    if (!groundAt(feet.x + d, y)) continue;
    bool footing = true;
    for (float f = kStep; f <= kTargetFooting && footing; f += kStep) {
      float next = 0;
      footing = groundAt(feet.x + d + f, next) && std::fabs(next - y) < 0.02f;
    }
    if (!footing) continue;
    target = {feet.x + d, y + kTargetLift};
    return true;
  }
  return false;
}

bool AutoplayController::PressOfferedButton(Input& input) {
  const GameManager* game = GameManager::instance.get();
  const HyperSpeedUI* button = game ? game->hyperSpeedButton : nullptr;
  const Camera* camera = Camera::main(engine_);
  if (!button || !camera || game->gameState() != GameState::Running) return false;
  if (button->buttonState != HyperSpeedUI::ButtonState::Visable) return false;
  if (engine_.timeAsDouble() < nextPressTime_) return false;
  nextPressTime_ = engine_.timeAsDouble() + kPressInterval;
  gestureScreen_ = camera->WorldToScreenPoint(button->transform().position()).xy();
  input.FeedFinger(def_.finger, FingerAction::Down, gestureScreen_);
  gesture_ = Gesture::ButtonUp;
  ++buttonPresses_;
  return true;
}

void AutoplayController::RestartAfterGameOver(Input& input) {
  const GameManager* game = GameManager::instance.get();
  if (!runCounted_) {
    runCounted_ = true;
    ++runs_;
    scoreSum_ += game->score;
    bestScore_ = std::max<int64_t>(bestScore_, game->score);
  }
  const GameOverMobile* screen = game->m_GameOverScreen;
  const Camera* camera = Camera::main(engine_);
  if (!screen || screen->buttons.empty() || !screen->buttons.front() || !camera) return;
  const Object& restart = *screen->buttons.front();
  const Button* button = restart.GetComponentInChildren<Button>();
  // A button that has just appeared is deaf for a moment; a press then would be lost.
  if (!restart.activeInHierarchy() || !button || !button->interactable ||
      engine_.time() < button->buttonsActiveTime || engine_.timeAsDouble() < nextPressTime_)
    return;
  nextPressTime_ = engine_.timeAsDouble() + kPressInterval;
  gestureScreen_ = camera->WorldToScreenPoint(button->transform().position()).xy();
  input.FeedFinger(def_.finger, FingerAction::Down, gestureScreen_);
  gesture_ = Gesture::ButtonUp;
  ++buttonPresses_;
}

void AutoplayController::ContinueGesture(Input& input) {
  const Camera* camera = Camera::main(engine_);
  const Vec2 target = camera ? TouchPointOf(*camera, gestureWorld_) : Vec2{};
  switch (gesture_) {
    case Gesture::SwipeMove:
      input.FeedFinger(def_.finger, FingerAction::Move, target);
      gesture_ = Gesture::SwipeHold;
      break;
    case Gesture::SwipeHold:
      input.FeedFinger(def_.finger, FingerAction::Move, target);
      gesture_ = Gesture::SwipeUp;
      break;
    case Gesture::SwipeUp:
      input.FeedFinger(def_.finger, FingerAction::Up, target);
      gesture_ = Gesture::None;
      break;
    case Gesture::ButtonUp:
      input.FeedFinger(def_.finger, FingerAction::Up, gestureScreen_);
      gesture_ = Gesture::None;
      break;
    case Gesture::None:
      break;
  }
}

void AutoplayController::OnFrameBegin() {
  Input* input = engine_.GetService<Input>();
  if (!input) return;
  if (fingerDown_) {
    input->FeedFinger(def_.finger, FingerAction::Up, {0, 0});
    fingerDown_ = false;
    return;
  }
  if (gesture_ != Gesture::None) {
    ContinueGesture(*input);
    return;
  }
  if (const GameManager* game = GameManager::instance.get(); game && game->IsGameFinished()) {
    RestartAfterGameOver(*input);
    return;
  }
  const PhysicsWorld* world = engine_.FindSceneService<PhysicsWorld>();
  Object* g = Glimmet();
  if (!world || !g) return;
  const Player* player = g->GetComponent<Player>();
  if (player && player->hyperspeedActive) return;  // touches are ignored meanwhile
  CollectDrops();
  const Vec2 feet = g->transform().position().xy();
  const Camera* camera = Camera::main(engine_);
  const bool hasPower =
      def_.usePower && player && player->m_PowerLevel > 0 && camera && !player->m_TeleportActive;
  float groundY = 0;
  Vec2 target;
  bool swipe = false;
  if (!Grounded(*world, feet, groundY)) {
    // Falling with nothing below: a swipe to the ground ahead, if there is power for it.
    const Rigidbody2D* body = g->GetComponent<Rigidbody2D>();
    const bool falling = body && body->velocity().y < 0;
    if (hasPower && falling && !world->Raycast(feet, {0, -1}, kFallProbe, def_.groundMask, false)) {
      swipe = TeleportTarget(*world, feet, feet.y, target);
    }
    if (!swipe) {
      if (def_.usePower) (void)PressOfferedButton(*input);
      return;
    }
  } else if (!ShouldJump(*world, feet, groundY)) {
    if (def_.usePower) (void)PressOfferedButton(*input);
    return;
  } else {
    swipe = hasPower && !JumpClears(*world, feet, groundY) &&
            TeleportTarget(*world, feet, groundY, target);
  }
  if (swipe) {
    // A swipe from the glimmet to the target: down, past the threshold, held, lifted.
    input->FeedFinger(def_.finger, FingerAction::Down,
                      TouchPointOf(*camera, feet + Vec2{0, 0.08f}));
    gestureWorld_ = target;
    gesture_ = Gesture::SwipeMove;
    ++swipes_;
    return;
  }
  // Low on the left, away from the buttons of the screens that open over a run.
  const Vec2 tap{static_cast<float>(input->screenWidth()) * 0.05f,
                 static_cast<float>(input->screenHeight()) * 0.05f};
  input->FeedFinger(def_.finger, FingerAction::Down, tap);
  fingerDown_ = true;
  ++taps_;
  jitter_ = random_.Range(-def_.leadJitter, def_.leadJitter);
}

AutoplayDef GameAutoplayDef(uint64_t seed, bool usePower) {
  return AutoplayDef{
      .seed = seed, .groundMask = LayerBit(content::kGroundLayer), .usePower = usePower};
}

}  // namespace qm
