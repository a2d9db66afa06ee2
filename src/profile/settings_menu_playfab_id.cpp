/*
 * Reads the id afresh on each enable, so one that arrives while the menu is open shows next time.
 */
#include "profile/settings_menu_playfab_id.h"

#include "profile/player_properties.h"
#include "ui/pixel_text.h"

namespace qm {

void SettingsMenuPlayfabID::onEnable() {
  if (!text) return;
  const PlayerProperties* profile = PlayerProperties::instance.get();
  text->SetText("PlayerID; " + (profile ? profile->playfabID : std::string()));
}

}  // namespace qm
