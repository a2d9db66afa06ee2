/*
 * Holds a box collider's size and announces each accepted resize through ShapeChanged.
 */
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {

BoxCollider2D::BoxCollider2D(Vec2 size, const ColliderDef& def)
    : Collider2D(ColliderShape::Box, def), size_(size) {}

void BoxCollider2D::SetSize(Vec2 size) {
  // One bad component rejects the whole size; the old one stays.
  if (mathf::IsBad(size.x) || mathf::IsBad(size.y)) {
    Log::Error("physics", "BoxCollider2D: size must be finite");
    return;
  }
  size_ = size;
  // Runs after the store, so it sees the new size_.
  ShapeChanged();
}

}  // namespace qm
