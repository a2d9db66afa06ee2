/*
 * Moves a background tile ahead by its sprite's width, measured once at start.
 */
#include "screens/parallax.h"

#include "platform/render/render.h"

namespace qm {

void Parallax::onStart() {
  if (const SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) {
    length = sr->bounds().size.x;
  }
}

void Parallax::onFrame() {
  if (!tracking) return;
  const Vec3 p = transform().position();
  const double behind = double(p.x) - double(tracking->transform().position().x);
  // With length 10, a tile 6.1 units behind ends 3.9 ahead.
  if (-0.6 * double(length) > behind) transform().SetPosition({p.x + length, p.y, p.z});
}

}  // namespace qm
