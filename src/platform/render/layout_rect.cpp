// User-interface layout rectangles: anchors in the parent's rectangle, size, pivot.
#include "platform/render/render.h"

namespace qm {

const LayoutRect* LayoutRect::parentRect() const {
  const Object* parent = object().parent();
  return parent ? parent->GetComponent<LayoutRect>() : nullptr;
}

Vec2 LayoutRect::size() const {
  const LayoutRect* parent = parentRect();
  if (!parent) return sizeDelta;
  const Vec2 p = parent->size();
  return {(anchorMax.x - anchorMin.x) * p.x + sizeDelta.x,
          (anchorMax.y - anchorMin.y) * p.y + sizeDelta.y};
}

ViewRect LayoutRect::rect() const {
  const Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void LayoutRect::Apply() {
  if (const LayoutRect* parent = parentRect()) {
    const ViewRect p = parent->rect();
    // The anchors' reference point is where the pivot would sit inside the anchors' box.
    const float refX = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float refY = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    const Vec3 local = transform().localPosition();
    transform().SetLocalPosition({p.x + refX * p.width + anchoredPosition.x,
                                  p.y + refY * p.height + anchoredPosition.y, local.z});
  }
  for (Object* child : object().children()) {
    if (LayoutRect* r = child->GetComponent<LayoutRect>()) r->Apply();
  }
}

}  // namespace qm
