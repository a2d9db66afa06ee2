/*
 * Turns the screen's safe area into anchors for a child rectangle. Each helper compares its own
 * canvas with the values last applied, while the helper at the front of the shared list also polls
 * the safe area and refreshes the whole list when it changes. The two edge functions at the end
 * convert a view edge into a parent's local x, for objects that place themselves.
 */
#include "ui/pin_to_safe_area.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::pair<Vec2, Vec2> PinToSafeArea::Anchors(Rect safe, ViewRect canvasPixels, int pixelRatio) {
  const float ratio = static_cast<float>(std::max(1, pixelRatio));
  // Canvas pixels of each edge's cut, whole ones (within a hair of a whole one counts as it).
  auto cut = [ratio](float screenPixels) {
    // At ratio 4 a cut of 90 screen pixels is 22.5 and rounds up to 23, while 88 stays 22. A safe
    // area reaching past the canvas gives a negative cut, which counts as 0.
    return std::ceil(std::max(0.0f, screenPixels) / ratio - 1e-4f);
  };
  // The floor of 1 keeps the divisions below defined for a canvas without size.
  const float w = std::max(1.0f, canvasPixels.width / ratio);
  const float h = std::max(1.0f, canvasPixels.height / ratio);
  const float left = cut(safe.x - canvasPixels.x);
  const float bottom = cut(safe.y - canvasPixels.y);
  const float right = cut(canvasPixels.x + canvasPixels.width - (safe.x + safe.width));
  const float top = cut(canvasPixels.y + canvasPixels.height - (safe.y + safe.height));
  auto fraction = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  // On a canvas 1000 screen pixels wide at ratio 4, w is 250, so a left cut of 23 puts the minimum
  // x at 0.092; no right cut leaves the maximum x at 1.
  return {{fraction(left / w), fraction(bottom / h)},
          {fraction(1 - right / w), fraction(1 - top / h)}};
}

Rect PinToSafeArea::CurrentSafeArea() const {
  const Input* input = engine().GetService<Input>();
  return input ? input->safeArea() : Rect{};
}

void PinToSafeArea::onCreate() {
  if (std::find(helpers.begin(), helpers.end(), this) == helpers.end()) helpers.push_back(this);
  canvas = object().GetComponent<Canvas>();
  safeAreaTransform = nullptr;
  for (Object* child : object().children()) {
    if (child->name() == "SafeArea") {
      safeAreaTransform = child->GetComponent<LayoutRect>();
      break;
    }
  }
  // The last safe area is shared, so only the first helper to be created fills it in.
  if (!screenChangeVarsInitialized) {
    lastSafeArea = CurrentSafeArea();
    screenChangeVarsInitialized = true;
  }
  ApplySafeArea();
}

// If the front helper goes, the next in the list moves up and takes over the polling.
void PinToSafeArea::onDestroy() { std::erase(helpers, this); }

void PinToSafeArea::onFrame() {
  // The view itself may change (the pixel camera sets its width before the first frame, a
  // window is resized): each canvas follows its own.
  if (canvas && (canvas->pixelRect() != appliedCanvas_ || canvas->pixelRatio() != appliedRatio_)) {
    ApplySafeArea();
  }
  if (helpers.empty() || helpers.front() != this) return;
  const Rect current = CurrentSafeArea();
  if (!(current == lastSafeArea)) SafeAreaChanged(current);
}

void PinToSafeArea::SafeAreaChanged(Rect current) {
  // Used only to detect a change; ApplySafeArea reads the current area afresh.
  lastSafeArea = current;
  for (PinToSafeArea* helper : helpers) helper->ApplySafeArea();
}

void PinToSafeArea::ApplySafeArea() {
  LayoutRect* rect = safeAreaTransform.get();
  if (!rect) return;
  const ViewRect pixels = canvas ? canvas->pixelRect() : ViewRect{};
  appliedCanvas_ = pixels;
  appliedRatio_ = canvas ? canvas->pixelRatio() : 1;
  const auto [min, max] = Anchors(CurrentSafeArea(), pixels, appliedRatio_);
  rect->anchorMin = min;
  rect->anchorMax = max;
  // The rectangle and what is laid out in it move now, not at the next layout.
  rect->Apply();
}

float ViewRightEdge(const Object& object, float viewEdge) {
  const Object* parent = object.parent();
  const bool laidOut = parent && parent->GetComponent<LayoutRect>();
  // A layout parent may sit off the view's centre: with the parent at x = 0.1, a view edge of 1.6
  // becomes 1.5 in its local x.
  return laidOut ? viewEdge - parent->transform().localPosition().x : viewEdge;
}

float SafeRightEdge(const Object& object, float viewEdge) {
  const Object* parent = object.parent();
  const LayoutRect* rect = parent ? parent->GetComponent<LayoutRect>() : nullptr;
  if (!rect) return viewEdge;
  const ViewRect r = rect->rect();
  // Both values are in the parent's local x, so the one further in wins: 1.4 against 1.5 gives
  // 1.4.
  return std::min(r.x + r.width, ViewRightEdge(object, viewEdge));
}

}  // namespace qm
