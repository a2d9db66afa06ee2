// Sections: registry · pairs · the step · PhysicsWorld · queries.
#include <algorithm>
#include <cmath>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {
namespace detail {

// Takes the turn about z from the half angle that z and w hold: for 90 degrees both are 0.7071,
// atan2 gives pi/4, doubled pi/2. The result stays within one full turn either way, while a Box2D
// body's angle goes on counting past that.
float AngleOf(Quat q) { return 2.0f * std::atan2(q.z, q.w); }

Quat RotationOfAngle(float radians) {
  return {0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
}

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Smallest half size of a box, radius of a circle: degenerate shapes break the solver.
constexpr float kMinExtent = 0.0005f;

b2BodyType ToB2Type(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_staticBody;
}

Vec2 Rotate(Vec2 v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Fixtures are made in RebuildFixtures, which stores the address of their ColliderState in the
// user data. States sit in a deque that only grows at its end, so the address holds as long as the
// fixture.
ColliderState* StateOf(const b2Fixture& f) {
  // Box2D 2.4 has no const accessor for the user data.
  return reinterpret_cast<ColliderState*>(const_cast<b2Fixture&>(f).GetUserData().pointer);
}

// Whether a circle reaches a polygon: exact, without Box2D's contact skin.
bool CircleTouchesPolygon(Vec2 center, float radius, const b2PolygonShape& poly,
                          const b2Transform& xf) {
  const b2Vec2 local = b2MulT(xf, ToB2(center));
  bool inside = true;
  float best = INFINITY;
  for (int i = 0; i < poly.m_count; ++i) {
    const b2Vec2 a = poly.m_vertices[i];
    const b2Vec2 b = poly.m_vertices[(i + 1) % poly.m_count];
    if (b2Dot(poly.m_normals[i], local - a) > 0) inside = false;
    const b2Vec2 e = b - a;
    const float len2 = b2Dot(e, e);
    // The nearest point on the edge: t is 0 at a and 1 at b, and clamping keeps it between them.
    // An edge from (0, 0) to (4, 0) and a centre at (5, 1) give t = 1.25, held to 1, so p is (4,
    // 0) and the squared distance 2.
    float t = len2 > 0 ? b2Dot(local - a, e) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const b2Vec2 p = a + t * e;
    best = std::min(best, b2DistanceSquared(p, local));
  }
  return inside || best <= radius * radius;
}

struct PoseOnBody {
  Vec3 position;
  Quat rotation;
};

// Composed from the local values alone, so unchanged values always give the same result and a
// plain comparison tells whether anything between the collider and its body moved.
PoseOnBody PoseOf(const Transform& collider, const Transform& body) {
  PoseOnBody pose{collider.localPosition(), collider.localRotation()};
  // Going up, each parent applies its scale, then its rotation, then its position; the body's own
  // transform is left out. If collider and body are the same object the walk runs to the root, but
  // SyncTransforms does not compare that result.
  for (const Transform* t = collider.parent(); t && t != &body; t = t->parent()) {
    const Vec3 s = t->localScale();
    const Vec3 scaled{pose.position.x * s.x, pose.position.y * s.y, pose.position.z * s.z};
    pose.position = t->localRotation() * scaled + t->localPosition();
    pose.rotation = t->localRotation() * pose.rotation;
  }
  return pose;
}

}  // namespace

// -------------------------------------------------------------------------------- registry

PhysicsImpl::PhysicsImpl(PhysicsWorld& o)
    : owner(o), engine(o.engine()), world(ToB2(PhysicsWorld::kDefaultGravity)) {
  layerMasks.fill(kAllLayers);
  bodies.reserve(256);
  colliders.reserve(256);
  pairs.reserve(256);
  scratchPairs.reserve(256);
  events.reserve(256);
  entries3D.reserve(64);
  pairs3D.reserve(256);
  scratchPairs3D.reserve(256);
  events3D.reserve(256);
  queryScratch.reserve(64);
  fixtureScratch.reserve(64);
}

PhysicsImpl::~PhysicsImpl() = default;

BodyState* PhysicsImpl::NewBody() {
  BodyState* bs;
  if (!freeBodies.empty()) {
    bs = freeBodies.back();
    freeBodies.pop_back();
  } else {
    bs = &bodyPool.emplace_back();
  }
  bs->inUse = true;
  bs->colliders.clear();
  bs->hasMoveTarget = false;
  bodies.push_back(bs);
  return bs;
}

ColliderState* PhysicsImpl::NewCollider() {
  ColliderState* cs;
  if (!freeColliders.empty()) {
    cs = freeColliders.back();
    freeColliders.pop_back();
  } else {
    cs = &colliderPool.emplace_back();
  }
  cs->inUse = true;
  cs->fixtures.clear();
  // A new id on each registration, even of the same collider, so old pairs and events cannot match
  // it. Ids start at 1; IdOf returns 0 for an unregistered collider.
  cs->id = nextId++;
  colliders.push_back(cs);
  return cs;
}

// Destroying the b2Body takes its fixtures and contacts with it. The state stays in the pool for
// reuse, so a pointer kept to it may soon describe another body.
void PhysicsImpl::FreeBody(BodyState* bs) {
  if (bs->body) world.DestroyBody(bs->body);
  bs->body = nullptr;
  bs->rigidbody = nullptr;
  bs->object = nullptr;
  bs->inUse = false;
  std::erase(bodies, bs);
  freeBodies.push_back(bs);
}

// The nearest enabled body at or above the collider's object.
static Rigidbody2D* NearestBody(const Collider2D& c) {
  for (Object* o = &c.object(); o; o = o->parent()) {
    if (auto* r = o->GetComponent<Rigidbody2D>(); r && r->isActiveAndEnabled()) return r;
  }
  return nullptr;
}

// Creates the Box2D body at the object's current transform and records that pose as last synced,
// so the next SyncTransforms sees no move. stepStartPosition starts there too; a reused state
// would otherwise have the object drawn on the way from its former owner's place.
static BodyState* MakeB2Body(PhysicsImpl& impl, Object& object, b2BodyType type) {
  BodyState* bs = impl.NewBody();
  bs->object = &object;
  const Transform& t = object.transform();
  bs->lastPosition = t.position();
  bs->lastRotation = t.rotation();
  bs->stepStartPosition = bs->lastPosition.xy();
  bs->drawn = false;
  b2BodyDef bd;
  bd.type = type;
  bd.position = ToB2(bs->lastPosition.xy());
  bd.angle = AngleOf(bs->lastRotation);
  bd.userData.pointer = reinterpret_cast<uintptr_t>(bs);
  bs->body = impl.world.CreateBody(&bd);
  return bs;
}

void PhysicsImpl::ApplyBodyDef(BodyState& bs) {
  const Rigidbody2D& rb = *bs.rigidbody;
  const BodyDef& d = rb.def_;
  b2Body& b = *bs.body;
  b.SetType(ToB2Type(d.type));
  b.SetGravityScale(d.gravityScale);
  b.SetFixedRotation(d.freezeRotation);
  b.SetSleepingAllowed(d.canSleep);
  b.SetLinearDamping(d.linearDamping);
  b.SetAngularDamping(d.angularDamping);
  b.SetBullet(d.continuous);
  b.SetAwake(true);
  bs.frozenY = b.GetPosition().y;
  // Comes last because SetType and SetFixedRotation can make Box2D work out the mass from the
  // fixtures again, which would undo the mass set here.
  ApplyMass(bs);
}

// Gives a dynamic body the mass from its definition in place of the one Box2D sums from area and
// density. ResetMassData first restores the fixtures' own figures, so centre and inertia follow
// the current shapes and repeated calls do not compound.
void PhysicsImpl::ApplyMass(BodyState& bs) {
  if (!bs.rigidbody || bs.body->GetType() != b2_dynamicBody) return;
  b2MassData md;
  bs.body->ResetMassData();
  bs.body->GetMassData(&md);
  const float want = bs.rigidbody->def_.mass;
  if (md.mass > 0) {
    // Inertia changes in step with mass: fixtures that sum to 4 kg with inertia 2, for a wanted 1
    // kg, give 2 * 1 / 4 = 0.5.
    md.I *= want / md.mass;
  } else {
    // No fixture has mass (there are none, or only chains), so the centre goes to the body's
    // origin, and with zero inertia torque does not turn it.
    md.center.SetZero();
    md.I = 0;
  }
  md.mass = want;
  bs.body->SetMassData(&md);
}

// Registers the body and brings over colliders that were placed elsewhere. A collider enabled
// before its body stands on a static body of its own, or on a body further up, until this moves
// it.
void PhysicsImpl::AddBody(Rigidbody2D& rb) {
  if (rb.state_) return;
  BodyState* bs = MakeB2Body(*this, rb.object(), ToB2Type(rb.def_.type));
  bs->rigidbody = &rb;
  rb.state_ = bs;
  rb.world_ = &owner;
  // Brings back the velocity kept while no body existed. The b2Body already has its final type
  // here, since Box2D ignores a velocity set on a static one.
  bs->body->SetLinearVelocity(ToB2(rb.velocity_));
  bs->body->SetAngularVelocity(rb.angularVelocity_ * mathf::kDeg2Rad);
  ApplyBodyDef(*bs);
  // Colliders below this body that live elsewhere now belong to it.
  auto lease = colliderLists.Borrow();
  std::vector<Collider2D*>& below = *lease;
  rb.object().GetComponentsInChildren<Collider2D>(below);
  for (Collider2D* c : below) {
    if (!c->state_ || c->state_->body == bs) continue;
    if (NearestBody(*c) != &rb) continue;
    // A fixture cannot change bodies in Box2D, so the collider leaves and registers again under a
    // new id: its overlaps end with an exit now and enter afresh at the next step if they still
    // hold.
    RemoveCollider(*c, true);
    AddCollider(*c);
  }
}

void PhysicsImpl::RemoveBody(Rigidbody2D& rb) {
  BodyState* bs = rb.state_;
  if (!bs) return;
  // Saved before the b2Body goes, so disabling and enabling a body keeps its motion.
  rb.velocity_ = FromB2(bs->body->GetLinearVelocity());
  rb.angularVelocity_ = bs->body->GetAngularVelocity() * mathf::kRad2Deg;
  // Its colliders leave with it; those still live move to another body (or stand alone).
  auto movedLease = colliderLists.Borrow();
  std::vector<Collider2D*>& moved = *movedLease;
  auto attachedLease = stateLists.Borrow();
  std::vector<ColliderState*>& attached = *attachedLease;
  attached = bs->colliders;  // a copy: removing a collider edits the body's list
  for (ColliderState* cs : attached) {
    Collider2D* c = cs->collider;
    RemoveCollider(*c, !destroying);
    if (c->isActiveAndEnabled()) moved.push_back(c);
  }
  // Cleared before the colliders are added again: AddCollider attaches only to a body with a
  // state, so none can return to this one even if it still counts as enabled.
  rb.state_ = nullptr;
  FreeBody(bs);
  for (Collider2D* c : moved) AddCollider(*c);
}

// Gives the collider a state, finds its body and builds its fixtures. Without a registered body it
// gets a static one of its own; this also happens when the nearest body is enabled but not
// registered yet, and AddBody then claims the collider.
void PhysicsImpl::AddCollider(Collider2D& c) {
  if (c.state_) return;
  ColliderState* cs = NewCollider();
  cs->collider = &c;
  c.state_ = cs;
  c.world_ = &owner;
  Rigidbody2D* rb = NearestBody(c);
  if (rb && rb->state_) {
    cs->body = rb->state_;
    cs->ownBody = false;
  } else {
    cs->body = MakeB2Body(*this, c.object(), b2_staticBody);
    cs->ownBody = true;
  }
  cs->body->colliders.push_back(cs);
  RebuildFixtures(*cs);
  // Overlaps carried through a scene load resume as already entered.
  for (const Collider2D::Carried& k : c.carried_) {
    // Both sides of a carried overlap hold a record. The first to register finds its partner
    // without a state and drops its record; the second finds the partner and resumes the pair, so
    // it goes in just once. The life token comes first in the test because an expired one means
    // the partner must not be read.
    if (k.partnerLife.expired() || !k.partner->state_ || k.partner->world_ != &owner) continue;
    Pair p;
    p.kind = k.trigger ? PairKind::Trigger : PairKind::Collision;
    Collider2D* first = cs->id < k.partner->state_->id ? &c : k.partner;
    Collider2D* second = first == &c ? k.partner : &c;
    p.a = first;
    p.b = second;
    p.idA = first->state_->id;
    p.idB = second->state_->id;
    auto bodyObject = [](const Collider2D* col) -> Object* {
      const BodyState* bs = col->state_->body;
      return bs->rigidbody && bs->object != &col->object() ? bs->object : nullptr;
    };
    p.bodyA = bodyObject(first);
    p.bodyB = bodyObject(second);
    p.entered = true;
    // Inserted in sorted place because CollectPairs and DeliverEvents rely on the order. Marked as
    // entered, the pair gives no second enter; if the two no longer touch, the next step sends the
    // exit.
    pairs.insert(std::lower_bound(pairs.begin(), pairs.end(), p), p);
  }
  c.carried_.clear();
}

void PhysicsImpl::RemoveCollider(Collider2D& c, bool notify) {
  ColliderState* cs = c.state_;
  if (!cs) return;
  // Pairs end first, while the state and body are still there for Deliver to read. During a scene
  // unload they end silently.
  EndPairsOf(cs->id, notify && !unloading);
  BodyState* bs = cs->body;
  for (b2Fixture* f : cs->fixtures) bs->body->DestroyFixture(f);
  cs->fixtures.clear();
  std::erase(bs->colliders, cs);
  if (cs->ownBody) {
    FreeBody(bs);
  } else {
    ApplyMass(*bs);
  }
  c.state_ = nullptr;
  cs->collider = nullptr;
  cs->body = nullptr;
  cs->inUse = false;
  std::erase(colliders, cs);
  freeColliders.push_back(cs);
}

// Throws the fixtures away and makes them anew from the collider's current shape, scale and place.
// The id stays and pairs are left alone: Box2D finds the contacts again in the next step, so an
// overlap that still holds gets no exit or enter.
void PhysicsImpl::RebuildFixtures(ColliderState& cs) {
  Collider2D& c = *cs.collider;
  BodyState& bs = *cs.body;
  for (b2Fixture* f : cs.fixtures) bs.body->DestroyFixture(f);
  cs.fixtures.clear();

  const Transform& ct = c.object().transform();
  const Transform& bt = bs.object->transform();
  const Vec3 scale3 = ct.lossyScale();
  cs.lastScale = scale3;
  const PoseOnBody pose = PoseOf(ct, bt);
  cs.lastPoseOnBodyPosition = pose.position;
  cs.lastPoseOnBodyRotation = pose.rotation;
  cs.lastLayer = c.layer();
  // Absolute values keep the tile-map loops of a mirrored object counter-clockwise; Box2D's chains
  // collide on one side only, and a reversed loop would face inwards. TilemapContains follows the
  // same rule and must match.
  const Vec2 scale{std::fabs(scale3.x), std::fabs(scale3.y)};
  // The collider's frame in the body's frame.
  const float bodyAngle = AngleOf(bt.rotation());
  // For a body at (2, 0) turned by 90 degrees and a collider at (2, 1), the difference (0, 1)
  // turned back gives (1, 0).
  const Vec2 rel = Rotate((ct.position() - bt.position()).xy(), -bodyAngle);
  const float relAngle = AngleOf(ct.rotation()) - bodyAngle;
  auto toBody = [&](Vec2 local) {
    return ToB2(rel + Rotate({local.x * scale.x, local.y * scale.y}, relAngle));
  };

  b2FixtureDef fd;
  fd.density = c.def_.density;
  fd.friction = c.def_.friction;
  fd.restitution = c.def_.bounciness;
  fd.isSensor = c.def_.isTrigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&cs);

  switch (c.shape_) {
    case ColliderShape::Box: {
      const Vec2 size = static_cast<const BoxCollider2D&>(c).size();
      b2PolygonShape box;
      // SetAsBox takes half sizes: a size of 2 at scale 1.5 gives 1.5. CreateFixture copies the
      // shape, so the local box may go out of scope.
      box.SetAsBox(std::max(kMinExtent, std::fabs(size.x) * scale.x * 0.5f),
                   std::max(kMinExtent, std::fabs(size.y) * scale.y * 0.5f), toBody(c.def_.offset),
                   relAngle);
      fd.shape = &box;
      cs.fixtures.push_back(bs.body->CreateFixture(&fd));
      break;
    }
    case ColliderShape::Circle: {
      const float r = static_cast<const CircleCollider2D&>(c).radius();
      b2CircleShape circle;
      // A circle stays a circle under uneven scale and takes the larger one: radius 0.5 at scale
      // (2, 3) gives 1.5.
      circle.m_radius = std::max(kMinExtent, std::fabs(r) * std::max(scale.x, scale.y));
      circle.m_p = toBody(c.def_.offset);
      fd.shape = &circle;
      cs.fixtures.push_back(bs.body->CreateFixture(&fd));
      break;
    }
    case ColliderShape::Tilemap: {
      const auto& tm = static_cast<const TilemapCollider2D&>(c);
      std::vector<b2Vec2>& points = chainPoints;
      for (const std::vector<Vec2>& loop : tm.outlines()) {
        if (loop.size() < 3) continue;
        points.clear();
        for (Vec2 v : loop) points.push_back(toBody(v + c.def_.offset));
        b2ChainShape chain;
        // The chain copies the points, so the shared list can be refilled for the next loop.
        chain.CreateLoop(points.data(), static_cast<int32>(points.size()));
        fd.shape = &chain;
        cs.fixtures.push_back(bs.body->CreateFixture(&fd));
      }
      break;
    }
  }
  Refilter(cs);
  ApplyMass(bs);
  bs.body->SetAwake(true);
}

void PhysicsImpl::Refilter(ColliderState& cs) {
  const int layer = cs.collider->layer();
  // LayerFilter and KinematicOverlaps read this copy, not the object's layer, so a layer change
  // reaches them only through here.
  cs.lastLayer = layer;
  // The layer matrix is applied by LayerFilter; this makes Box2D ask it again.
  for (b2Fixture* f : cs.fixtures) f->Refilter();
}

void PhysicsImpl::RefilterAll() {
  for (ColliderState* cs : colliders) Refilter(*cs);
}

// ------------------------------------------------------------------------------------- pairs

void PhysicsImpl::EndPairsOf(uint32_t id, bool notify, bool keepWithTriggers) {
  // Delivering an exit may end more pairs from inside a handler: a list per nesting level.
  auto lease = endedLists.Borrow();
  std::vector<Event2D>& ended = *lease;
  // Pairs are taken out before any handler runs: a handler may change the list itself, and a
  // nested call then cannot send the same exit twice.
  std::erase_if(pairs, [&](const Pair& p) {
    if (p.idA != id && p.idB != id) return false;
    if (keepWithTriggers) {
      // A collider turned solid keeps its overlap with a trigger, which stays of kind Trigger,
      // while its overlap with a solid collider ends.
      const Collider2D* other = p.idA == id ? p.b : p.a;
      if (other && other->isTrigger()) return false;
    }
    // A pair whose enter is still pending goes without an exit; DeliverEvents then no longer finds
    // it and drops the enter.
    if (p.entered) ended.push_back({false, p});
    return true;
  });
  if (!notify) return;
  for (const Event2D& e : ended) Deliver(e);
}

namespace {

// A pair names the older collider first, so the same two colliders always make the same pair;
// the body objects are set only where a collider sits on another object's body.
Pair MakePair(PairKind kind, const ColliderState* a, const ColliderState* b) {
  const bool swap = a->id > b->id;
  const ColliderState* first = swap ? b : a;
  const ColliderState* second = swap ? a : b;
  auto bodyObject = [](const ColliderState* cs) -> Object* {
    if (!cs->body->rigidbody || cs->body->object == &cs->collider->object()) return nullptr;
    return cs->body->object;
  };
  Pair p;
  p.kind = kind;
  p.a = first->collider;
  p.b = second->collider;
  p.idA = first->id;
  p.idB = second->id;
  p.bodyA = bodyObject(first);
  p.bodyB = bodyObject(second);
  return p;
}

// Box2D makes no contact unless one body is dynamic. Triggers on kinematic bodies still meet
// static and kinematic colliders here, so a moved (not simulated) trigger reports too.
class KinematicOverlaps final : public b2QueryCallback {
 public:
  KinematicOverlaps(const std::array<uint32_t, kLayerCount>& masks, std::vector<Pair>& out)
      : masks_(masks), out_(out) {}
  // Asks the broad phase about each child on its own, as a chain has one per edge. The boxes only
  // preselect; ReportFixture makes the real test.
  void Run(b2Fixture& f) {
    self_ = &f;
    for (int32 child = 0; child < f.GetShape()->GetChildCount(); ++child) {
      child_ = child;
      f.GetBody()->GetWorld()->QueryAABB(this, f.GetAABB(child));
    }
  }
  bool ReportFixture(b2Fixture* other) override {
    b2Fixture& f = *self_;
    if (other->GetBody() == f.GetBody()) return true;
    if (other->GetBody()->GetType() == b2_dynamicBody) return true;  // Box2D reports those
    if (!f.IsSensor() && !other->IsSensor()) return true;
    ColliderState* a = StateOf(f);
    ColliderState* b = StateOf(*other);
    if (!a || !b || !a->collider || !b->collider) return true;
    // Box2D asks its contact filter only for contacts it makes itself, so the layer matrix is
    // applied by hand here.
    if ((masks_[a->lastLayer] & LayerBit(b->lastLayer)) == 0) return true;
    bool touching = false;
    for (int32 c = 0; c < other->GetShape()->GetChildCount() && !touching; ++c) {
      touching = b2TestOverlap(f.GetShape(), child_, other->GetShape(), c,
                               f.GetBody()->GetTransform(), other->GetBody()->GetTransform());
    }
    if (!touching) return true;
    // Repeats are expected: two kinematic triggers find each other once from each side, and a
    // chain is reported per edge. MakePair gives them the same key and CollectPairs drops the
    // extras.
    out_.push_back(MakePair(PairKind::Trigger, a, b));
    return true;
  }

 private:
  const std::array<uint32_t, kLayerCount>& masks_;
  std::vector<Pair>& out_;
  b2Fixture* self_ = nullptr;
  int32 child_ = 0;
};

}  // namespace

void PhysicsImpl::AddKinematicTriggerPairs() {
  KinematicOverlaps query(layerMasks, scratchPairs);
  for (BodyState* bs : bodies) {
    if (!bs->rigidbody || bs->body->GetType() != b2_kinematicBody) continue;
    for (ColliderState* cs : bs->colliders) {
      for (b2Fixture* f : cs->fixtures) query.Run(*f);
    }
  }
}

// Builds the full set of touching pairs from Box2D's contacts and the kinematic query, then
// compares it with the previous set. Both lists are sorted by the same key, so one walk through
// both finds what ended, began and went on. Enters are queued here but marked as entered only in
// DeliverEvents.
void PhysicsImpl::CollectPairs() {
  scratchPairs.clear();
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    ColliderState* a = StateOf(*fa);
    ColliderState* b = StateOf(*fb);
    if (!a || !b || a == b) continue;
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    if (!trigger && !c->IsEnabled()) continue;
    const bool swap = a->id > b->id;
    Pair p = MakePair(trigger ? PairKind::Trigger : PairKind::Collision, a, b);
    if (!trigger) {
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      const int n = c->GetManifold()->pointCount;
      p.pointCount = n;
      // Box2D's normal runs from fixture A to fixture B. With ids 7 and 3 MakePair puts B's
      // collider first, so a normal of (0, 1) becomes (0, -1) to run from p.a to p.b.
      p.normal = FromB2(wm.normal) * (swap ? -1.0f : 1.0f);
      for (int i = 0; i < n && i < 2; ++i) {
        p.points[i] = FromB2(wm.points[i]);
        p.separations[i] = wm.separations[i];
      }
    }
    scratchPairs.push_back(p);
  }
  AddKinematicTriggerPairs();
  std::sort(scratchPairs.begin(), scratchPairs.end());
  // A tile map has a fixture per outline: one pair per collider pair and kind.
  auto last = std::unique(scratchPairs.begin(), scratchPairs.end(),
                          [](const Pair& x, const Pair& y) { return x.SameKey(y); });
  scratchPairs.erase(last, scratchPairs.end());

  // Diff against the previous set: exits first, then enters.
  events.clear();
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < scratchPairs.size()) {
    // Only in the old set, so the overlap has ended. With old pairs 1-2 and 1-4 and new ones 1-4
    // and 2-3, the walk sends the exit of 1-2, keeps 1-4 and leaves 2-3 to enter.
    if (j == scratchPairs.size() || (i < pairs.size() && pairs[i] < scratchPairs[j])) {
      if (pairs[i].entered) events.push_back({false, pairs[i]});
      ++i;
    } else if (i == pairs.size() || scratchPairs[j] < pairs[i]) {
      scratchPairs[j].entered = false;
      ++j;
    } else {
      // Still touching: the mark is carried over, so a reported pair gives no second enter. The
      // new element is kept because it has this step's manifold.
      scratchPairs[j].entered = pairs[i].entered;
      ++i;
      ++j;
    }
  }
  for (const Pair& p : scratchPairs) {
    if (!p.entered) events.push_back({true, p});
  }
  pairs.swap(scratchPairs);
}

void PhysicsImpl::DeliverEvents() {
  // Index loop: notifications may end pairs (disabling colliders), never add events here.
  for (size_t k = 0; k < events.size(); ++k) {
    Event2D e = events[k];
    if (e.enter) {
      // An earlier handler may have ended this pair, so it is looked up again by its key; if it is
      // gone, no enter goes out and no exit is owed.
      auto it = std::lower_bound(pairs.begin(), pairs.end(), e.pair);
      if (it == pairs.end() || !it->SameKey(e.pair) || it->entered) continue;
      // Marked before delivery: if a handler disables one of the colliders, EndPairsOf sees an
      // entered pair and sends the matching exit. The iterator is not used after Deliver, which
      // may change pairs.
      it->entered = true;
      e.pair = *it;
    }
    Deliver(e);
  }
}

// Every component of an active object hears it, enabled or not, so that a switched-off
// script can switch itself on in answer to a contact.
static void NotifyObject(Object* object, Object* skip, auto&& fn) {
  if (!object || object == skip || object->destroyed()) return;
  if (!object->activeInHierarchy()) return;
  const auto& comps = object->components();
  // By index, with the size read on each turn, because a handler may add components and move the
  // list.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c->created()) fn(*c);
  }
}

// Tells a's side, then b's: the collider's object first, then the object of its body where that is
// another one, so a body hears of the contacts of its child colliders.
void PhysicsImpl::Deliver(const Event2D& e) {
  const Pair& p = e.pair;
  Collider2D* ca = p.a;
  Collider2D* cb = p.b;
  Object* oa = &ca->object();
  Object* ob = &cb->object();
  Object* ba = p.bodyA;
  Object* bb = p.bodyB;
  if (p.kind == PairKind::Trigger) {
    auto toA = [&](Component& c) { e.enter ? c.onTriggerEnter(*cb) : c.onTriggerExit(*cb); };
    auto toB = [&](Component& c) { e.enter ? c.onTriggerEnter(*ca) : c.onTriggerExit(*ca); };
    NotifyObject(oa, nullptr, toA);
    NotifyObject(ba, oa, toA);
    NotifyObject(ob, nullptr, toB);
    NotifyObject(bb, ob, toB);
    return;
  }
  auto make = [&](Collider2D& self, Collider2D& other, float sign) {
    Collision2D col;
    col.collider = &other;
    col.otherCollider = &self;
    col.rigidbody = other.attachedRigidbody();
    col.object = &other.object();
    Rigidbody2D* mine = self.attachedRigidbody();
    auto speed = [](const Rigidbody2D* rb) {
      // A collider without a registered body counts as standing still. The start-of-step velocity
      // is used because the solver has by now changed the speeds in answer to the contact.
      return rb && rb->state_ ? rb->state_->stepStartVelocity : Vec2{};
    };
    const Vec2 vo = speed(col.rigidbody);
    const Vec2 vm = speed(mine);
    col.relativeVelocity = vo - vm;
    if (e.enter) {
      col.contactCount = std::min(p.pointCount, 2);
      for (int i = 0; i < col.contactCount; ++i) {
        // The stored normal runs from a to b; each side gets it pointing at itself.
        col.contacts[i] = {p.points[i], p.normal * sign, p.separations[i]};
      }
    }
    return col;
  };
  // Both views are built before any handler runs, so what the first side does cannot change what
  // the second is told.
  const Collision2D forA = make(*ca, *cb, -1.0f);
  const Collision2D forB = make(*cb, *ca, 1.0f);
  auto toA = [&](Component& c) { e.enter ? c.onCollisionEnter(forA) : c.onCollisionExit(forA); };
  auto toB = [&](Component& c) { e.enter ? c.onCollisionEnter(forB) : c.onCollisionExit(forB); };
  NotifyObject(oa, nullptr, toA);
  NotifyObject(ba, oa, toA);
  NotifyObject(ob, nullptr, toB);
  NotifyObject(bb, ob, toB);
}

// --------------------------------------------------------------------------------- the step

void PhysicsImpl::SyncTransforms() {
  for (BodyState* bs : bodies) {
    const Transform& t = bs->object->transform();
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    b2Body& b = *bs->body;
    if (!(pos == bs->lastPosition) || !(rot == bs->lastRotation)) {
      b.SetTransform(ToB2(pos.xy()), AngleOf(rot));
      bs->lastPosition = pos;
      bs->lastRotation = rot;
      bs->frozenY = pos.y;
      bs->stepStartPosition = pos.xy();  // a body put somewhere is drawn there, not on the way
    }
    // Colliders whose own scale, layer or place on the body changed.
    for (ColliderState* cs : bs->colliders) {
      const Transform& ct = cs->collider->object().transform();
      if (cs->collider->layer() != cs->lastLayer) Refilter(*cs);
      if (!(ct.lossyScale() == cs->lastScale)) {
        RebuildFixtures(*cs);
      } else if (&ct != &t) {
        // For a collider on the body's own object the body's move above is enough; only a child
        // collider can shift against the body.
        const PoseOnBody pose = PoseOf(ct, t);
        if (!(pose.position == cs->lastPoseOnBodyPosition) ||
            !(pose.rotation == cs->lastPoseOnBodyRotation)) {
          RebuildFixtures(*cs);
        }
      }
    }
  }
}

void PhysicsImpl::SyncToBodies(float dt) {
  SyncTransforms();
  for (BodyState* bs : bodies) {
    if (!bs->rigidbody) continue;
    b2Body& b = *bs->body;
    const BodyDef& d = bs->rigidbody->def_;
    bs->stepStartVelocity = FromB2(b.GetLinearVelocity());
    bs->stepStartPosition = FromB2(b.GetPosition());
    if (bs->hasMoveTarget) {
      bs->velocityBeforeMove = FromB2(b.GetLinearVelocity());
      // The velocity that covers the way in just this step: from x = 1 to x = 1.2 in 0.02 s takes
      // 10 units/s. Moving by velocity lets the body push others, which a jump would not.
      // SyncFromBodies puts the saved velocity back.
      b.SetLinearVelocity(ToB2((bs->moveTarget - FromB2(b.GetPosition())) / dt));
    }
    if (d.freezePositionY && b.GetType() == b2_dynamicBody) {
      b2Vec2 v = b.GetLinearVelocity();
      v.y = 0;
      b.SetLinearVelocity(v);
    }
  }
}

void PhysicsImpl::SyncFromBodies() {
  for (BodyState* bs : bodies) {
    if (!bs->rigidbody) continue;
    b2Body& b = *bs->body;
    const BodyDef& d = bs->rigidbody->def_;
    if (bs->hasMoveTarget) {
      // Puts the body exactly on its target: rounding, or Box2D's limit on how far a body goes in
      // one step, may have left it short.
      b.SetTransform(ToB2(bs->moveTarget), b.GetAngle());
      b.SetLinearVelocity(ToB2(bs->velocityBeforeMove));
      bs->hasMoveTarget = false;
    }
    // The solver may have added vertical speed through gravity or contacts, so the height and
    // speed are set back after the step as well.
    if (d.freezePositionY && b.GetType() == b2_dynamicBody) {
      b2Vec2 v = b.GetLinearVelocity();
      v.y = 0;
      b.SetLinearVelocity(v);
      if (b.GetPosition().y != bs->frozenY) {
        b.SetTransform({b.GetPosition().x, bs->frozenY}, b.GetAngle());
      }
    }
    if (b.GetType() == b2_staticBody) continue;
    Transform& t = bs->object->transform();
    const Vec2 p = FromB2(b.GetPosition());
    if (p != bs->lastPosition.xy()) {
      t.SetPosition({p.x, p.y, bs->lastPosition.z});
      // Read back rather than copied from p: under a parent the world position can come out
      // slightly different from the one set, and SyncTransforms would take that difference for a
      // move by the game.
      bs->lastPosition = t.position();
    }
    if (!d.freezeRotation) {
      const float angle = b.GetAngle();
      if (std::fabs(angle - AngleOf(bs->lastRotation)) > 1e-7f) {
        t.SetRotation(RotationOfAngle(angle));
        bs->lastRotation = t.rotation();
      }
    }
  }
}

// Only bodies whose objects stand where the last step left them: one the game has just moved
// is drawn where it was put.
void PhysicsImpl::PlaceForDrawing(float fraction) {
  for (BodyState* bs : bodies) {
    if (!bs->rigidbody || !bs->rigidbody->def_.interpolate) continue;
    if (bs->body->GetType() == b2_staticBody) continue;
    Transform& t = bs->object->transform();
    const Vec3 pos = t.position();
    if (!(pos == bs->lastPosition)) continue;
    const Vec2 to = FromB2(bs->body->GetPosition());
    // With a step from x = 1 to x = 1.4 and a fraction of 0.25 the object is drawn at 1.1, so the
    // picture runs up to one step behind the physics.
    const Vec2 drawnAt = bs->stepStartPosition + (to - bs->stepStartPosition) * fraction;
    if (drawnAt == pos.xy()) continue;
    // lastPosition is left alone: PlaceForPhysics must restore the object before the next
    // SyncTransforms, which would otherwise push the drawn position into the body.
    t.SetPosition({drawnAt.x, drawnAt.y, pos.z});
    bs->drawn = true;
    bs->drawnPosition = t.position();
    bs->physicsPosition = pos;
  }
}

// Undoes PlaceForDrawing. An object moved in between differs from lastPosition, so the next
// SyncTransforms brings its body to the new place.
void PhysicsImpl::PlaceForPhysics() {
  for (BodyState* bs : bodies) {
    if (!bs->drawn) continue;
    bs->drawn = false;
    Transform& t = bs->object->transform();
    if (!(t.position() == bs->drawnPosition)) continue;  // moved while drawing: theirs now
    t.SetPosition(bs->physicsPosition);
    bs->lastPosition = t.position();
  }
}

}  // namespace detail

// -------------------------------------------------------------------------------- PhysicsWorld

namespace detail {

bool LayerFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  const ColliderState* ca = StateOf(*a);
  const ColliderState* cb = StateOf(*b);
  if (!ca || !cb || !ca->collider || !cb->collider) return false;
  return (masks_[ca->lastLayer] & LayerBit(cb->lastLayer)) != 0;
}

}  // namespace detail

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), impl_(std::make_unique<detail::PhysicsImpl>(*this)) {
  impl_->world.SetContactFilter(&impl_->filter);
  // Room for a few screens of stages, so switching stages on and off never grows the pools.
  Reserve(kReservedBodies, kReservedColliders);
  // Objects that survived a scene load join the new world.
  std::vector<Rigidbody2D*> bodies;
  // Bodies go first so that a collider attaches to its body at once. Otherwise it would get a
  // static body, resume its carried overlaps there and lose them with an exit when AddBody moved
  // it.
  engine.FindObjectsOfType<Rigidbody2D>(bodies);
  for (Rigidbody2D* rb : bodies) {
    if (rb->created() && rb->isActiveAndEnabled()) impl_->AddBody(*rb);
  }
  std::vector<Collider2D*> cols;
  engine.FindObjectsOfType<Collider2D>(cols);
  for (Collider2D* c : cols) {
    if (c->created() && c->isActiveAndEnabled()) impl_->AddCollider(*c);
  }
  std::vector<Collider3D*> cols3;
  engine.FindObjectsOfType<Collider3D>(cols3);
  for (Collider3D* c : cols3) {
    if (c->created() && c->isActiveAndEnabled()) impl_->Add3D(*c);
  }
}

PhysicsWorld::~PhysicsWorld() {
  // Components that outlive the world (objects kept through a scene load) forget it, and
  // carry their overlaps with each other to the next world.
  impl_->destroying = true;
  // Both sides get a record because either may register first in the next world; AddCollider uses
  // only one of the two. The life token lets it tell whether the partner still exists.
  for (const detail::Pair& p : impl_->pairs) {
    if (!p.entered) continue;
    const bool trigger = p.kind == detail::PairKind::Trigger;
    p.a->carried_.push_back({p.b, p.b->object().lifeToken(), trigger});
    p.b->carried_.push_back({p.a, p.a->object().lifeToken(), trigger});
  }
  for (const detail::Pair3D& p : impl_->pairs3D) {
    if (!p.entered) continue;
    p.a->carried_.push_back({p.b, p.b->object().lifeToken()});
    p.b->carried_.push_back({p.a, p.a->object().lifeToken()});
  }
  for (detail::ColliderState* cs : impl_->colliders) {
    // With null pointers a later onDisable does nothing instead of reaching into a world that is
    // gone.
    cs->collider->state_ = nullptr;
    cs->collider->world_ = nullptr;
  }
  for (detail::BodyState* bs : impl_->bodies) {
    if (bs->rigidbody) {
      bs->rigidbody->velocity_ = detail::FromB2(bs->body->GetLinearVelocity());
      bs->rigidbody->state_ = nullptr;
      bs->rigidbody->world_ = nullptr;
    }
  }
  for (detail::Entry3D& e : impl_->entries3D) {
    e.collider->registered_ = false;
    e.collider->world_ = nullptr;
  }
}

Vec2 PhysicsWorld::gravity() const { return detail::FromB2(impl_->world.GetGravity()); }

void PhysicsWorld::SetGravity(Vec2 g) {
  if (mathf::IsBad(g.x) || mathf::IsBad(g.y)) {
    Log::Error("physics", "Gravity must be finite");
    return;
  }
  impl_->world.SetGravity(detail::ToB2(g));
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (!QM_ASSERT(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount,
                 "SetLayerCollision takes layers 0..31: a layer name not looked up?")) {
    return;
  }
  auto& m = impl_->layerMasks;
  // The matrix is kept symmetric, since LayerFilter reads only one side: turning layers 3 and 5
  // off clears bit 5 of mask 3 and bit 3 of mask 5.
  if (collide) {
    m[a] |= LayerBit(b);
    m[b] |= LayerBit(a);
  } else {
    m[a] &= ~LayerBit(b);
    m[b] &= ~LayerBit(a);
  }
  // Existing contacts are filtered again at the next step.
  for (detail::ColliderState* cs : impl_->colliders) {
    for (b2Fixture* f : cs->fixtures) f->Refilter();
  }
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->layerMasks[a] & LayerBit(b)) != 0;
}

// The order matters. Game moves reach the bodies before the solver, and results reach the
// transforms before handlers run, so handlers see objects where the step left them. Notifications
// wait until world.Step has returned because Box2D locks the world during it, when bodies and
// fixtures cannot be made or destroyed.
void PhysicsWorld::OnPhysicsStep(float stepSeconds) {
  detail::PhysicsImpl& im = *impl_;
  im.SyncToBodies(stepSeconds);
  im.world.Step(stepSeconds, detail::kVelocityIterations, detail::kPositionIterations);
  im.SyncFromBodies();
  im.CollectPairs();
  im.DeliverEvents();
  im.Step3D();
}

void PhysicsWorld::OnBeforeRender() { impl_->PlaceForDrawing(engine_.physicsStepFraction()); }

void PhysicsWorld::OnAfterRender() { impl_->PlaceForPhysics(); }

// From here on RemoveCollider ends pairs without telling anyone; entered pairs still open when the
// world goes are carried on by the destructor.
void PhysicsWorld::OnSceneUnload() { impl_->unloading = true; }

void PhysicsWorld::SyncTransforms() { impl_->SyncTransforms(); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

size_t PhysicsWorld::touchingPairCount() const {
  size_t n = 0;
  for (const detail::Pair& p : impl_->pairs) n += p.entered ? 1 : 0;
  return n;
}

// ------------------------------------------------------------------------------------ queries

namespace detail {

bool PhysicsImpl::PassesFilter(const ColliderState& cs, const b2Fixture& f, uint32_t mask,
                               bool includeTriggers) const {
  if (!cs.collider) return false;
  if ((mask & LayerBit(cs.collider->layer())) == 0) return false;
  if (!includeTriggers && f.IsSensor()) return false;
  return true;
}

// Tests the cells and not the fixtures, since a chain is an outline with no inside. The point is
// brought into the map's own space by undoing what RebuildFixtures applies: position, rotation,
// scale, then offset.
bool PhysicsImpl::TilemapContains(const TilemapCollider2D& tm, Vec2 point, float radius) const {
  const Transform& t = tm.object().transform();
  const Vec3 s3 = t.lossyScale();
  const float sx = std::fabs(s3.x), sy = std::fabs(s3.y);
  if (sx <= 0 || sy <= 0 || tm.cellSize() <= 0) return false;
  const Vec2 rel = Rotate((Vec3(point) - t.position()).xy(), -AngleOf(t.rotation()));
  const Vec2 local = Vec2{rel.x / sx, rel.y / sy} - tm.offset();
  const float r = radius / std::max(sx, sy);
  const float cell = tm.cellSize();
  // The cells the circle can reach: local.x = 0.5, r = 0.1 and cells of 0.16 give columns 2 to 3.
  // The loops cut the range to the map, so a circle wholly outside it tests no cell.
  const int x0 = static_cast<int>(std::floor((local.x - r) / cell));
  const int x1 = static_cast<int>(std::floor((local.x + r) / cell));
  const int y0 = static_cast<int>(std::floor((local.y - r) / cell));
  const int y1 = static_cast<int>(std::floor((local.y + r) / cell));
  for (int y = std::max(y0, 0); y <= std::min(y1, tm.height() - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, tm.width() - 1); ++x) {
      if (!tm.IsSolid(x, y)) continue;
      // The point of the cell nearest to the centre; a centre inside the cell is its own nearest
      // point, so the distance is 0 and even radius 0 hits.
      const float cx = std::clamp(local.x, x * cell, (x + 1) * cell);
      const float cy = std::clamp(local.y, y * cell, (y + 1) * cell);
      const float dx = local.x - cx, dy = local.y - cy;
      if (dx * dx + dy * dy <= r * r) return true;
    }
  }
  return false;
}

}  // namespace detail

namespace {

class FirstHit final : public b2RayCastCallback {
 public:
  FirstHit(const detail::PhysicsImpl& im, uint32_t mask, bool triggers)
      : im_(im), mask_(mask), triggers_(triggers) {}
  // Box2D reports fixtures in no order of distance. Each accepted hit shortens the ray to itself,
  // so the last one stored is the nearest.
  float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                      float fraction) override {
    const detail::ColliderState* cs = detail::StateOf(*f);
    if (!cs || !im_.PassesFilter(*cs, *f, mask_, triggers_)) return -1;  // ignore, go on
    hit = cs->collider;
    hitPoint = detail::FromB2(point);
    hitNormal = detail::FromB2(normal);
    hitFraction = fraction;
    return fraction;  // clip: only nearer hits from here on
  }
  Collider2D* hit = nullptr;
  Vec2 hitPoint, hitNormal;
  float hitFraction = 1;

 private:
  const detail::PhysicsImpl& im_;
  uint32_t mask_;
  bool triggers_;
};

class Gather final : public b2QueryCallback {
 public:
  explicit Gather(std::vector<b2Fixture*>& out) : out_(out) {}
  bool ReportFixture(b2Fixture* f) override {
    out_.push_back(f);
    return true;
  }

 private:
  std::vector<b2Fixture*>& out_;
};

// Ids follow registration, so results come in the same order whatever the broad phase did. Sorting
// also brings repeats of a collider together, which unique needs; a tile map can be found once per
// edge.
void SortById(std::vector<Collider2D*>& out) {
  std::sort(out.begin(), out.end(), [](const Collider2D* a, const Collider2D* b) {
    return detail::PhysicsImpl::IdOf(*a) < detail::PhysicsImpl::IdOf(*b);
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace

std::optional<RaycastHit2D> PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float maxDistance,
                                                  uint32_t layerMask, bool includeTriggers) const {
  if (!QM_ASSERT(!mathf::IsBad(origin.x) && !mathf::IsBad(origin.y) && !mathf::IsBad(direction.x) &&
                     !mathf::IsBad(direction.y) && !std::isnan(maxDistance),
                 "Raycast with a NaN or infinite origin, direction or distance")) {
    return std::nullopt;
  }
  const float len = direction.Length();
  if (len <= 0 || !(maxDistance > 0)) return std::nullopt;
  // An infinite distance passes the check above but would give an end point that is not finite, so
  // it is capped.
  maxDistance = std::min(maxDistance, 1e6f);
  const Vec2 end = origin + direction / len * maxDistance;
  // A ray too short to leave its origin in floats meets nothing (Box2D asserts on it).
  if ((end - origin).SqrLength() <= 0) return std::nullopt;
  FirstHit cb(*impl_, layerMask, includeTriggers);
  impl_->world.RayCast(&cb, detail::ToB2(origin), detail::ToB2(end));
  if (!cb.hit) return std::nullopt;
  RaycastHit2D hit;
  hit.collider = cb.hit;
  hit.point = cb.hitPoint;
  hit.normal = cb.hitNormal;
  // The ray is maxDistance long, so the fraction scales straight to a distance: direction (3, 4)
  // and distance 10 put the end 6 and 8 away, and a hit at fraction 0.25 lies 2.5 from the origin.
  hit.distance = cb.hitFraction * maxDistance;
  return hit;
}

size_t PhysicsWorld::OverlapCircleAll(Vec2 center, float radius, std::vector<Collider2D*>& out,
                                      uint32_t layerMask, bool includeTriggers) const {
  out.clear();
  if (!QM_ASSERT(!mathf::IsBad(center.x) && !mathf::IsBad(center.y) && !mathf::IsBad(radius) &&
                     radius >= 0,
                 "OverlapCircleAll with a NaN or infinite centre or a bad radius")) {
    return 0;
  }
  auto& fixtures = impl_->fixtureScratch;
  fixtures.clear();
  Gather gather(fixtures);
  b2AABB box;
  box.lowerBound = {center.x - radius, center.y - radius};
  box.upperBound = {center.x + radius, center.y + radius};
  // The box query only preselects, with bounds that Box2D keeps slightly enlarged; the switch
  // below tests each shape itself.
  impl_->world.QueryAABB(&gather, box);
  for (b2Fixture* f : fixtures) {
    const detail::ColliderState* cs = detail::StateOf(*f);
    if (!cs || !impl_->PassesFilter(*cs, *f, layerMask, includeTriggers)) continue;
    Collider2D* c = cs->collider;
    bool hit = false;
    const b2Transform& xf = f->GetBody()->GetTransform();
    switch (f->GetType()) {
      case b2Shape::e_circle: {
        const auto* s = static_cast<const b2CircleShape*>(f->GetShape());
        const float r = s->m_radius + radius;
        hit = b2DistanceSquared(b2Mul(xf, s->m_p), detail::ToB2(center)) <= r * r;
        break;
      }
      case b2Shape::e_polygon:
        hit = detail::CircleTouchesPolygon(center, radius,
                                           *static_cast<const b2PolygonShape*>(f->GetShape()), xf);
        break;
      case b2Shape::e_chain:
        // RebuildFixtures makes chains for tile maps only, so the cast holds.
        hit = impl_->TilemapContains(static_cast<const TilemapCollider2D&>(*c), center, radius);
        break;
      default:
        break;
    }
    if (hit) out.push_back(c);
  }
  SortById(out);
  return out.size();
}

size_t PhysicsWorld::OverlapPoint(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask,
                                  bool includeTriggers) const {
  // A point is a circle of radius 0; the tests compare with <=, so a point on an edge counts.
  return OverlapCircleAll(point, 0.0f, out, layerMask, includeTriggers);
}

// Fills the pools up to these totals and puts the new states on the free lists, where NewBody and
// NewCollider look first. The pools do not shrink, so a smaller request adds nothing, and as
// deques they grow without moving states in use.
void PhysicsWorld::Reserve(size_t bodies, size_t colliders) {
  detail::PhysicsImpl& impl = *impl_;
  impl.bodies.reserve(bodies);
  impl.freeBodies.reserve(bodies);
  while (impl.bodyPool.size() < bodies) {
    detail::BodyState& bs = impl.bodyPool.emplace_back();
    bs.colliders.reserve(4);
    impl.freeBodies.push_back(&bs);
  }
  impl.colliders.reserve(colliders);
  impl.freeColliders.reserve(colliders);
  while (impl.colliderPool.size() < colliders) {
    detail::ColliderState& cs = impl.colliderPool.emplace_back();
    cs.fixtures.reserve(8);  // a tile map's outlines, one chain each
    impl.freeColliders.push_back(&cs);
  }
}

}  // namespace qm
