/*
 * Keeps a 2D collider's settings and passes changes on to the scene's physics world. Enabling
 * registers the collider, and the world then sets state_; while that pointer is null, setters only
 * store into def_, which the next registration reads. Shape changes rebuild the fixtures, while
 * friction and bounciness are written to the existing ones.
 */
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {

Collider2D::~Collider2D() = default;

void Collider2D::onEnable() {
  PhysicsWorld& world = engine().SceneService<PhysicsWorld>();
  world_ = &world;
  world.impl_->AddCollider(*this);
}

void Collider2D::onDisable() {
  if (world_ && state_) world_->impl_->RemoveCollider(*this, true);
}

void Collider2D::onDestroy() { onDisable(); }

void Collider2D::ShapeChanged() {
  if (state_) world_->impl_->RebuildFixtures(*state_);
}

void Collider2D::SetTrigger(bool trigger) {
  if (def_.isTrigger == trigger) return;
  def_.isTrigger = trigger;
  if (!state_) return;
  // The overlaps that change kind end now (the new kind's begin at the next step); overlaps
  // with triggers stay trigger overlaps and go on.
  world_->impl_->EndPairsOf(state_->id, true, /*keepWithTriggers=*/true);
  if (!state_) return;  // a notification disabled this collider
  for (b2Fixture* f : state_->fixtures) f->SetSensor(trigger);
  state_->body->body->SetAwake(true);
}

void Collider2D::SetOffset(Vec2 offset) {
  if (mathf::IsBad(offset.x) || mathf::IsBad(offset.y)) {
    Log::Error("physics", "Collider2D: offset must be finite");
    return;
  }
  def_.offset = offset;
  ShapeChanged();
}

void Collider2D::SetFriction(float friction) {
  if (mathf::IsBad(friction)) return;
  def_.friction = friction;
  if (!state_) return;
  // Box2D stores the mixed friction in a contact when it is made, so touches already going on keep
  // the old value.
  for (b2Fixture* f : state_->fixtures) f->SetFriction(friction);
}

void Collider2D::SetBounciness(float bounciness) {
  if (mathf::IsBad(bounciness)) return;
  def_.bounciness = bounciness;
  if (!state_) return;
  for (b2Fixture* f : state_->fixtures) f->SetRestitution(bounciness);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (state_) return state_->body->rigidbody;
  // Not registered: walk up as registration would, to the nearest enabled body.
  for (Object* o = &object(); o; o = o->parent()) {
    if (auto* rb = o->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
  }
  return nullptr;
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
  if (!state_ || !world_) return false;
  // The list is the world's shared scratch and holds only until the next query that uses it.
  std::vector<Collider2D*>& hits = world_->impl_->queryScratch;
  world_->OverlapPoint(worldPoint, hits);
  for (Collider2D* c : hits) {
    if (c == this) return true;
  }
  return false;
}

}  // namespace qm
