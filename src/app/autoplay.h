// A player substitute for soak runs, benchmarks and stage checks. It looks at the level the way
// a player does (ray casts into the stage in front of the glimmet, the drops it can see) and acts
// only by touching the screen through the input feed: a tap to jump, a swipe to teleport through
// a wall or over a pit it does not trust a jump with (when it has power), and a tap on the hyper
// speed button when it is offered. On game over it presses Restart, so one process plays run
// after run (soaks). Add it before the input service, so its touches land in the same frame.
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
  int finger = 7;               // the finger id it taps with
  float feetProbe = 0.04f;      // world units below the feet that still count as ground
  float edgeLead = 0.10f;       // world units before an edge at which it jumps
  float wallLead = 0.12f;       // world units before a wall (from the glimmet's centre)
  float leadJitter = 0.03f;     // world units; each decision draws within ± this
  float lookAhead = 0.48f;      // world units scanned for edges
  float dropSeek = 0.36f;       // world units ahead at which a drop above is jumped for
  float jumpClearance = 0.40f;  // world units of wall it trusts a jump to clear
  float jumpReach = 0.50f;      // world units of pit it trusts a jump to clear
  float teleportReach = 1.20f;  // world units ahead it looks for ground to teleport onto
  bool usePower = false;        // also teleport and ride hyper speed (else jumps only)
};

class AutoplayController : public Service {
 public:
  AutoplayController(Engine& engine, const AutoplayDef& def = {});

  void OnFrameBegin() override;
  void OnSceneLoaded() override;
  void OnSceneUnload() override;

  uint64_t taps() const { return taps_; }
  uint64_t swipes() const { return swipes_; }
  uint64_t buttonPresses() const { return buttonPresses_; }
  // From a game over until the scene is loaded again: the game-over screen, its one save of the
  // highscore, and the restart, none of which are frames of play.
  bool betweenRuns() const { return runCounted_; }
  // Runs played to game over, and their scores.
  int64_t runs() const { return runs_; }
  int64_t bestScore() const { return bestScore_; }
  double meanScore() const {
    return runs_ > 0 ? static_cast<double>(scoreSum_) / static_cast<double>(runs_) : 0.0;
  }

 private:
  Object* Glimmet();
  bool Grounded(const PhysicsWorld& world, Vec2 feet, float& groundY) const;
  bool ShouldJump(const PhysicsWorld& world, Vec2 feet, float groundY);
  bool JumpClears(const PhysicsWorld& world, Vec2 feet, float groundY) const;
  bool TeleportTarget(const PhysicsWorld& world, Vec2 feet, float groundY, Vec2& target) const;
  bool PressOfferedButton(Input& input);
  // At game over: counts the run once, then taps Restart when it is shown and listening.
  void RestartAfterGameOver(Input& input);
  void ContinueGesture(Input& input);
  void CollectDrops();

  // What made the last ShouldJump say yes, and where.
  enum class Obstacle { None, Wall, Edge, Drop };
  // A touch that lasts several frames: a swipe to a world point, or a tap on a button.
  enum class Gesture { None, SwipeMove, SwipeHold, SwipeUp, ButtonUp };

  Engine& engine_;
  AutoplayDef def_;
  Random random_;
  Object* glimmet_ = nullptr;
  std::weak_ptr<const char> glimmetLife_;
  std::vector<Object*> drops_;
  bool dropsKnown_ = false;
  bool fingerDown_ = false;
  float jitter_ = 0;
  uint64_t taps_ = 0;
  uint64_t swipes_ = 0;
  uint64_t buttonPresses_ = 0;
  Obstacle obstacle_ = Obstacle::None;
  float edgeAhead_ = 0;  // world units from the feet to the edge found
  Gesture gesture_ = Gesture::None;
  Vec2 gestureWorld_;         // the swipe's target
  Vec2 gestureScreen_;        // the button's screen point
  double nextPressTime_ = 0;  // game time before which the button is not pressed again
  bool runCounted_ = false;   // this scene's run has been counted
  int64_t runs_ = 0;
  int64_t bestScore_ = 0;
  int64_t scoreSum_ = 0;
};

// The autoplay controller's settings for the game's stages (its ground layers and timing).
// usePower: it also teleports and rides hyper speed (the program's --autoplay); without, it
// only jumps (the stage checks and the scene tests of the run itself).
AutoplayDef GameAutoplayDef(uint64_t seed, bool usePower = false);

}  // namespace qm
