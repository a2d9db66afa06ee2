// The world's inner state: Box2D objects, the registry of colliders and bodies, the pair sets
// that turn contacts into enter and exit notifications, and the 3D overlap pairs.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/physics/detail/overlap_3d.h"
#include "platform/physics/physics.h"

namespace qm::detail {

struct ColliderState;

struct BodyState {
  b2Body* body = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null for the static body of a lone collider
  Object* object = nullptr;          // whose transform drives the body
  Vec3 lastPosition;                 // the object's world position as last synced
  Quat lastRotation;
  std::vector<ColliderState*> colliders;
  bool hasMoveTarget = false;
  Vec2 moveTarget;
  Vec2 velocityBeforeMove;
  float frozenY = 0;
  Vec2 stepStartVelocity;  // before the solver ran: the speed of an impact
  Vec2 stepStartPosition;  // where the last step began: the other end of the interpolation
  bool drawn = false;      // the object stands at its drawn position until after the render
  Vec3 drawnPosition;      // what was set for the picture
  Vec3 physicsPosition;    // what it goes back to
  bool inUse = false;
};

struct ColliderState {
  Collider2D* collider = nullptr;
  BodyState* body = nullptr;
  bool ownBody = false;  // the static body made for this collider alone
  uint32_t id = 0;       // registration serial: orders pairs and never repeats
  std::vector<b2Fixture*> fixtures;
  Vec3 lastScale;
  // The collider's pose in its body's object's frame (child colliders), from the local values
  // of every object between them: a parent moving on the body moves the collider too.
  Vec3 lastPoseOnBodyPosition;
  Quat lastPoseOnBodyRotation;
  int lastLayer = 0;
  bool inUse = false;
};

enum class PairKind : uint8_t { Trigger, Collision };

// Pairs name components, never registry states: a state may be reused while notifications
// are still going out, a component lives at least until the end of the frame.
struct Pair {
  uint32_t idA = 0, idB = 0;  // idA < idB
  PairKind kind = PairKind::Trigger;
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  Object* bodyA = nullptr;  // the object of a's body, when that is another object
  Object* bodyB = nullptr;
  bool entered = false;  // its enter notification went out
  // Solid contacts: the manifold at the last step, normal from a to b.
  std::array<Vec2, 2> points{};
  std::array<float, 2> separations{};
  Vec2 normal;
  int pointCount = 0;

  bool operator<(const Pair& o) const {
    if (idA != o.idA) return idA < o.idA;
    if (idB != o.idB) return idB < o.idB;
    return kind < o.kind;
  }
  bool SameKey(const Pair& o) const { return idA == o.idA && idB == o.idB && kind == o.kind; }
};

struct Event2D {
  bool enter = false;
  Pair pair;
};

struct Entry3D {
  Collider3D* collider = nullptr;
  uint32_t id = 0;
  Volume3D volume;  // world-space shape for this step
  bool live = false;
};

struct Pair3D {
  uint32_t idA = 0, idB = 0;
  Collider3D* a = nullptr;
  Collider3D* b = nullptr;
  bool entered = false;
  bool operator<(const Pair3D& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
  bool SameKey(const Pair3D& o) const { return idA == o.idA && idB == o.idB; }
};

struct Event3D {
  bool enter = false;
  Pair3D pair;
};

// Applies the 32-layer collision matrix, which Box2D's 16-bit filters cannot hold.
class LayerFilter final : public b2ContactFilter {
 public:
  explicit LayerFilter(const std::array<uint32_t, kLayerCount>& masks) : masks_(masks) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

 private:
  const std::array<uint32_t, kLayerCount>& masks_;
};

// Reusable lists for work that may nest (a notification handed out from inside a removal can
// remove more): one list per nesting level, kept with its capacity, so the step allocates
// nothing once warm. A deque, so a deeper level never moves the lists above it. The first level
// is made with the world and every level starts with room for a typical removal, so that the
// first teleport or death of a run does not allocate.
template <class T>
class ScratchLists {
 public:
  static constexpr size_t kLevelCapacity = 32;  // entries a level holds before it grows
  ScratchLists() { lists_.emplace_back().reserve(kLevelCapacity); }
  class Lease {
   public:
    explicit Lease(ScratchLists& owner) : owner_(owner) {
      if (owner_.depth_ == owner_.lists_.size())
        owner_.lists_.emplace_back().reserve(kLevelCapacity);
      list_ = &owner_.lists_[owner_.depth_++];
      list_->clear();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { --owner_.depth_; }
    std::vector<T>& operator*() const { return *list_; }
    std::vector<T>* operator->() const { return list_; }

   private:
    ScratchLists& owner_;
    std::vector<T>* list_ = nullptr;
  };
  Lease Borrow() { return Lease(*this); }

 private:
  std::deque<std::vector<T>> lists_;
  size_t depth_ = 0;
};

struct PhysicsImpl {
  explicit PhysicsImpl(PhysicsWorld& owner);
  ~PhysicsImpl();

  // Registry.
  void AddBody(Rigidbody2D& rb);
  void RemoveBody(Rigidbody2D& rb);
  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c, bool notify);
  void RebuildFixtures(ColliderState& cs);
  void ApplyMass(BodyState& bs);
  void ApplyBodyDef(BodyState& bs);
  void Refilter(ColliderState& cs);
  void RefilterAll();
  void Add3D(Collider3D& c);
  void Remove3D(Collider3D& c, bool notify);

  // Ends every pair the collider is in, with exit notifications for those that entered.
  // keepWithTriggers: overlaps with trigger colliders stay (a collider that switches between
  // trigger and solid is still in the same kind of overlap with a trigger).
  void EndPairsOf(uint32_t id, bool notify, bool keepWithTriggers = false);
  void EndPairs3DOf(const Collider3D& c, bool notify);

  // The step.
  void SyncTransforms();
  void SyncToBodies(float dt);
  void SyncFromBodies();
  void PlaceForDrawing(float fraction);
  void PlaceForPhysics();
  void CollectPairs();
  void AddKinematicTriggerPairs();
  void DeliverEvents();
  void Step3D();

  void Deliver(const Event2D& e);
  void Deliver3D(const Event3D& e);

  // Queries.
  bool PassesFilter(const ColliderState& cs, const b2Fixture& f, uint32_t mask,
                    bool includeTriggers) const;
  bool TilemapContains(const TilemapCollider2D& tm, Vec2 point, float radius) const;

  BodyState* NewBody();
  ColliderState* NewCollider();
  void FreeBody(BodyState* bs);

  PhysicsWorld& owner;
  Engine& engine;
  b2World world;
  std::array<uint32_t, kLayerCount> layerMasks{};
  LayerFilter filter{layerMasks};
  std::deque<BodyState> bodyPool;
  std::vector<BodyState*> freeBodies;
  std::vector<BodyState*> bodies;  // in use, in order of making
  std::deque<ColliderState> colliderPool;
  std::vector<ColliderState*> freeColliders;
  std::vector<b2Vec2> chainPoints;          // reused for every tile-map outline
  ScratchLists<Event2D> endedLists;         // EndPairsOf
  ScratchLists<Collider2D*> colliderLists;  // AddBody, RemoveBody
  ScratchLists<ColliderState*> stateLists;  // RemoveBody
  std::vector<ColliderState*> colliders;
  uint32_t nextId = 1;
  bool unloading = false;
  bool destroying = false;

  std::vector<Pair> pairs;  // the current set, sorted, the enter of each sent or pending
  std::vector<Pair> scratchPairs;
  std::vector<Event2D> events;

  std::vector<Entry3D> entries3D;
  std::vector<Pair3D> pairs3D;
  std::vector<Pair3D> scratchPairs3D;
  std::vector<Event3D> events3D;

  // Query scratch.
  mutable std::vector<b2Fixture*> fixtureScratch;
  mutable std::vector<Collider2D*> queryScratch;

  static uint32_t IdOf(const Collider2D& c) { return c.state_ ? c.state_->id : 0; }
};

// The collider's world-space volume at its object's current transform.
Volume3D VolumeOf3D(const Collider3D& c);

// Box2D angle (radians) of a rotation about z.
float AngleOf(Quat q);
Quat RotationOfAngle(float radians);
inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

}  // namespace qm::detail
