#include "player/trail_pixel.h"

#include "platform/render/render.h"
#include "run/game_manager.h"
#include "screens/custom_colors.h"

namespace qm {

void TrailPixel::onCreate() { render = object().GetComponent<SpriteRenderer>(); }

void TrailPixel::onEnable() {
  if (const PlayerProperties* colors = CustomColors()) startColor = colors->bodyColor;
}

void TrailPixel::onStart() {
  if (const PlayerProperties* colors = CustomColors()) {
    const Color body = colors->bodyColor;
    startColor = body;
    targetColor = body * body * body * body;
  }
}

void TrailPixel::StartTrail(Vec3 pos) {
  transform().SetPosition(pos);
  if (render) render->SetColor(startColor);
  timeLeft = fadeOutTime;
}

void TrailPixel::onFrame() {
  // The trail freezes while the run is paused or over.
  const GameManager* game = GameManager::instance.get();
  if (!game || game->gameState() != GameState::Running) return;
  timeLeft -= engine().deltaTime();
  if (timeLeft > fadeOutTime - 1) return;
  // The lerp factor counts from two seconds left, not from the start of the shift window.
  if (timeLeft > fadeOutTime - 2 && render) {
    const float t = mathf::Clamp01(timeLeft - 2);
    render->SetColor(targetColor + (startColor - targetColor) * t);
  }
  if (timeLeft <= 0) object().SetActive(false);
}

}  // namespace qm
