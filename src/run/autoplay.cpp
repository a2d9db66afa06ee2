#include "run/autoplay.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "run/collectibles.h"

namespace qm {
namespace {

constexpr float kStep = 0.02f;        // world units between edge probes
constexpr float kPitDepth = 0.12f;    // a drop deeper than this ahead counts as an edge
constexpr float kWallHeight = 0.06f;  // the wall probe runs this far above the ground
constexpr float kDropLow = 0.2f;      // drops this far above the feet are worth a jump ...
constexpr float kDropHigh = 0.56f;    // ... up to the top of a jump

}  // namespace

AutoplayController::AutoplayController(Engine& engine, const AutoplayDef& def)
    : engine_(engine), def_(def), random_(def.seed) {
  drops_.reserve(1024);
  jitter_ = random_.Range(-def_.leadJitter, def_.leadJitter);
}

void AutoplayController::OnSceneLoaded() {
  glimmet_ = nullptr;
  dropsKnown_ = false;
}

void AutoplayController::OnSceneUnload() {
  glimmet_ = nullptr;
  drops_.clear();
  dropsKnown_ = false;
}

GameObject* AutoplayController::Glimmet() {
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
  for (Collectibles* c : found) drops_.push_back(&c->gameObject());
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
  // A wall or a step in front.
  if (auto wall = world.Raycast({feet.x, groundY + kWallHeight}, {1, 0}, def_.wallLead + jitter_,
                                def_.groundMask, false)) {
    return true;
  }
  // An edge in front: the first probe that finds no ground close below.
  for (float d = kStep; d <= def_.lookAhead; d += kStep) {
    auto below = world.Raycast({feet.x + d, groundY + 0.02f}, {0, -1}, 0.02f + kPitDepth,
                               def_.groundMask, false);
    if (!below) return d <= def_.edgeLead + jitter_;
  }
  // A drop above the path, when the ground goes on under the whole jump.
  for (GameObject* drop : drops_) {
    if (!drop->activeInHierarchy()) continue;
    const Vec3 p = drop->transform().position();
    const float ahead = p.x - feet.x;
    const float above = p.y - groundY;
    if (std::fabs(ahead - def_.dropSeek) > kStep || above < kDropLow || above > kDropHigh) continue;
    return true;
  }
  return false;
}

void AutoplayController::OnFrameBegin() {
  Input* input = engine_.GetService<Input>();
  if (!input) return;
  if (fingerDown_) {
    input->FeedFinger(def_.finger, FingerAction::Up, {0, 0});
    fingerDown_ = false;
    return;
  }
  const PhysicsWorld* world = engine_.FindSceneService<PhysicsWorld>();
  GameObject* g = Glimmet();
  if (!world || !g) return;
  CollectDrops();
  const Vec2 feet = g->transform().position().xy();
  float groundY = 0;
  if (!Grounded(*world, feet, groundY)) return;
  if (!ShouldJump(*world, feet, groundY)) return;
  // Low on the left, away from the buttons of the screens that open over a run.
  const Vec2 tap{static_cast<float>(input->screenWidth()) * 0.05f,
                 static_cast<float>(input->screenHeight()) * 0.05f};
  input->FeedFinger(def_.finger, FingerAction::Down, tap);
  fingerDown_ = true;
  ++taps_;
  jitter_ = random_.Range(-def_.leadJitter, def_.leadJitter);
}

}  // namespace qm
