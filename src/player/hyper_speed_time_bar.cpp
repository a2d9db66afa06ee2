#include "player/hyper_speed_time_bar.h"

#include <cmath>

#include "platform/render/render.h"
#include "ui/pin_to_safe_area.h"
#include "ui/pixel_camera.h"

namespace qm {

namespace {
constexpr float kEdgeInset = 0.01f;  // one art pixel inside the view's edge
}

void HyperSpeedTimeBar::onCreate() {
  if (!bars.empty() && bars.front()) defaultSize = bars.front()->transform().localScale();
}

void HyperSpeedTimeBar::onStart() { StartRoutine(LateStart()); }

Routine HyperSpeedTimeBar::LateStart() {
  co_await EndOfFrame{};
  if (cam) {
    Vec3 p = transform().localPosition();
    // Laid out in the safe area: its edge where a notch cuts into the view.
    p.x = SafeRightEdge(object(), std::fabs(cam->CorrectScreenToWorldPoint({1, 1}).x)) - kEdgeInset;
    transform().SetLocalPosition(p);
  }
  HideBar();
}

void HyperSpeedTimeBar::ShowBar() {
  for (Object* bar : bars) {
    if (bar) bar->SetActive(true);
  }
}

void HyperSpeedTimeBar::HideBar() {
  for (Object* bar : bars) {
    if (bar) bar->SetActive(false);
  }
}

void HyperSpeedTimeBar::SetBarLength(float percentage) {
  if (percentage < 0 || mathf::IsBad(percentage)) return;
  for (Object* bar : bars) {
    if (bar)
      bar->transform().SetLocalScale({defaultSize.x, maxBarLength * percentage, defaultSize.z});
  }
}

}  // namespace qm
