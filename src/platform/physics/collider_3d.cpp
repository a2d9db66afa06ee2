/*
 * Keeps a 3D collider's shape values and registers it with the scene's physics world while it is
 * enabled. Setters only store into def_ and rebuild nothing, unlike the 2D colliders, because a
 * volume is worked out from the collider when a test needs one. NaN and infinite numbers are
 * logged and leave the old value.
 */
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {

Collider3D::Collider3D(const Collider3DDef& def) : def_(def) {}

Collider3D::~Collider3D() = default;

void Collider3D::onEnable() {
  PhysicsWorld& world = engine().SceneService<PhysicsWorld>();
  world_ = &world;
  world.impl_->Add3D(*this);
}

void Collider3D::onDisable() {
  if (world_ && registered_) world_->impl_->Remove3D(*this, true);
}

void Collider3D::onDestroy() { onDisable(); }

void Collider3D::SetValue(float& field, float value) {
  if (mathf::IsBad(value)) {
    Log::Error("physics", "Collider3D: sizes must be finite");
    return;
  }
  field = value;
}

// Each setter checks its own value, so a refused radius keeps the old one while shape and centre
// still change.
void Collider3D::SetSphere(float radius, Vec3 center) {
  def_.shape = Shape3D::Sphere;
  SetRadius(radius);
  SetCenter(center);
}

void Collider3D::SetBox(Vec3 size, Vec3 center) {
  def_.shape = Shape3D::Box;
  SetSize(size);
  SetCenter(center);
}

void Collider3D::SetRadius(float radius) { SetValue(def_.radius, radius); }

void Collider3D::SetSize(Vec3 size) {
  if (mathf::IsBad(size.x) || mathf::IsBad(size.y) || mathf::IsBad(size.z)) {
    Log::Error("physics", "Collider3D: sizes must be finite");
    return;
  }
  def_.size = size;
}

void Collider3D::SetCenter(Vec3 center) {
  if (mathf::IsBad(center.x) || mathf::IsBad(center.y) || mathf::IsBad(center.z)) {
    Log::Error("physics", "Collider3D: centre must be finite");
    return;
  }
  def_.center = center;
}

void Collider3D::SetTrigger(bool trigger) {
  if (def_.isTrigger == trigger) return;
  def_.isTrigger = trigger;
  // Pairs that relied on the old kind end now; new ones begin at the next step.
  if (world_ && registered_) world_->impl_->EndPairs3DOf(*this, true);
}

// Works on the two volumes alone: trigger flags, tags and registration play no part.
bool Collider3D::Overlaps(const Collider3D& other) const {
  return detail::Overlap(detail::VolumeOf3D(*this), detail::VolumeOf3D(other));
}

}  // namespace qm
