// A player substitute for soak runs, benchmarks and stage checks. It looks at the level the way
// a player does (ray casts into the stage in front of the glimmet, the drops it can see) and acts
// only by tapping the screen through the input feed. Add it before the input service, so its
// taps land in the same frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class Input;
class PhysicsWorld;

struct AutoplayDef {
  uint64_t seed = 1;        // the controller's own chance (its reaction timing)
  uint32_t groundMask = 0;  // the physics layers the glimmet stands on
  std::string playerTag = "Player";
  int finger = 7;            // the finger id it taps with
  float feetProbe = 0.04f;   // world units below the feet that still count as ground
  float edgeLead = 0.10f;    // world units before an edge at which it jumps
  float wallLead = 0.12f;    // world units before a wall (from the glimmet's centre)
  float leadJitter = 0.03f;  // world units; each decision draws within ± this
  float lookAhead = 0.48f;   // world units scanned for edges
  float dropSeek = 0.36f;    // world units ahead at which a drop above is jumped for
};

class AutoplayController : public Service {
 public:
  AutoplayController(Engine& engine, const AutoplayDef& def = {});

  void OnFrameBegin() override;
  void OnSceneLoaded() override;
  void OnSceneUnload() override;

  uint64_t taps() const { return taps_; }

 private:
  GameObject* Glimmet();
  bool Grounded(const PhysicsWorld& world, Vec2 feet, float& groundY) const;
  bool ShouldJump(const PhysicsWorld& world, Vec2 feet, float groundY);
  void CollectDrops();

  Engine& engine_;
  AutoplayDef def_;
  Random random_;
  GameObject* glimmet_ = nullptr;
  std::weak_ptr<const char> glimmetLife_;
  std::vector<GameObject*> drops_;
  bool dropsKnown_ = false;
  bool fingerDown_ = false;
  float jitter_ = 0;
  uint64_t taps_ = 0;
};

}  // namespace qm
