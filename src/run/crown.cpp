/*
 * Chooses the crown sprite from the player's leaderboard standing at start, and hides the object
 * when there is none to show.
 */
#include "run/crown.h"

#include "platform/render/render.h"
#include "profile/player_properties.h"

namespace qm {

void Crown::ShowCrown() {
  if (TopCrown != -1) object().SetActive(true);
}

void Crown::onCreate() { object().SetActive(true); }

void Crown::onStart() {
  const PlayerProperties* profile = PlayerProperties::instance.get();
  TopCrown = profile ? profile->TopLeaderboard() : -1;
  // A missing profile ends here too, and -1 keeps a later ShowCrown() from showing it.
  if (TopCrown < 0 || TopCrown >= static_cast<int>(crowns.size())) {
    TopCrown = -1;
    object().SetActive(false);
    return;
  }
  object().SetActive(true);
  if (auto* sr = object().GetComponent<SpriteRenderer>()) {
    sr->SetSprite(crowns[static_cast<size_t>(TopCrown)]);
  }
}

}  // namespace qm
