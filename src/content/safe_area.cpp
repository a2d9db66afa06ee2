#include "content/safe_area.h"

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "ui/pin_to_safe_area.h"

namespace qm::content {

Object& BuildSafeArea(Engine& engine, Object& mainCamera) {
  Engine::Batch batch(engine);
  // At the camera's centre and depth: what hangs under it keeps the depths it had under the
  // camera.
  Object& canvas = engine.CreateObject("Canvas", &mainCamera);
  canvas.AddComponent<LayoutRect>();
  canvas.AddComponent<Canvas>();
  Object& safeArea = engine.CreateObject("SafeArea", &canvas);
  LayoutRect& rect = safeArea.AddComponent<LayoutRect>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  canvas.AddComponent<PinToSafeArea>();
  return safeArea;
}

void PinToCorner(Object& object, Vec2 corner, Vec2 offset) {
  LayoutRect* rect = object.GetComponent<LayoutRect>();
  if (!rect) rect = &object.AddComponent<LayoutRect>();
  rect->anchorMin = rect->anchorMax = corner;
  rect->anchoredPosition = offset;
  rect->Apply();
}

}  // namespace qm::content
