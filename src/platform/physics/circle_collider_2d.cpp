/*
 * Holds a circle's radius and has the world rebuild the fixture when it changes; a NaN or infinite
 * radius leaves the old one.
 */
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {

CircleCollider2D::CircleCollider2D(float radius, const ColliderDef& def)
    : Collider2D(ColliderShape::Circle, def), radius_(radius) {}

void CircleCollider2D::SetRadius(float radius) {
  if (mathf::IsBad(radius)) {
    Log::Error("physics", "CircleCollider2D: radius must be finite");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

}  // namespace qm
