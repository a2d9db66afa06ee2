/*
 * Pays points to the GameManager as the object moves towards larger x.
 */
#include "run/distance_score_calc.h"

#include "run/game_manager.h"

namespace qm {

void DistanceScoreCalc::onCreate() {
  lastDistance = transform().position().x;
  // Negated so that NaN is refused as well as zero and negatives.
  if (!(travelDistanceStep > 0)) {
    Log::Error("run", "DistanceScoreCalc: travelDistanceStep must be positive");
    SetEnabled(false);
    return;
  }
  pointsModifier = 1.0f / travelDistanceStep;
}

void DistanceScoreCalc::onFrame() {
  const float x = transform().position().x;
  if (x >= lastDistance + travelDistanceStep) {
    // Must precede the update of lastDistance, from which PointsToAdd() measures the distance
    // covered.
    PointsToAdd();
    lastDistance = transform().position().x;
  }
}

void DistanceScoreCalc::PointsToAdd() {
  const float x = transform().position().x;
  const int points = static_cast<int>((x - lastDistance) * pointsModifier);
  if (GameManager* game = GameManager::instance.get()) game->AddPoints(points);
}

}  // namespace qm
