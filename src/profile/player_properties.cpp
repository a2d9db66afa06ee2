/*
 * Holds the one player profile that outlives scene changes and fills it from the settings store.
 * Creation claims the shared instance, then finds the store, then loads; later sensitivity changes
 * go to memory and store together.
 */
#include "profile/player_properties.h"

#include "platform/store/store.h"
#include "profile/setting_ranges.h"
#include "profile/store_keys.h"

namespace qm {

void PlayerProperties::onCreate() {
  // An object that fails the claim stops here with store_ still null and loads nothing.
  if (!instance.Claim(*this)) return;
  engine().MarkSurvivesSceneLoad(object());
  store_ = engine().GetService<SettingsStore>();
  if (!store_) {
    Log::Error("profile", "PlayerProperties: no settings store; nothing is kept");
    return;
  }
  LoadProperties();
}

void PlayerProperties::SetTeleportSwipeSensitivity(float value) {
  m_teleportSwipeSensitivity = value;
  if (store_) store_->SetFloat(keys::kSwipeSensitivity, value);
}

// Needs store_ to be set; onCreate returns before this call when there is none.
void PlayerProperties::LoadProperties() {
  // A sensitivity outside (0, 1] is not one the settings could have made: the default.
  const float sensitivity =
      store_->GetFloat(keys::kSwipeSensitivity, keys::kDefaultSwipeSensitivity);
  // Runs before the general clamping, so a stored 3 becomes the default here and is not merely
  // pulled to a limit.
  if (!(sensitivity > 0 && sensitivity <= 1)) {  // NaN too
    Log::Warning("profile", "Stored swipe sensitivity out of range; using the default");
    store_->SetFloat(keys::kSwipeSensitivity, keys::kDefaultSwipeSensitivity);
  }
  // Every stored number is brought into its range before anyone reads it.
  ClampStoredSettings(*store_);
  SetTeleportSwipeSensitivity(
      store_->GetFloat(keys::kSwipeSensitivity, keys::kDefaultSwipeSensitivity));
  useCustomColors = store_->GetInt(keys::kUseCustomColors, 0) == 1;
  // With the switch off the stored colours are not read and both fields keep their present values.
  if (!useCustomColors) return;
  // A text that does not parse leaves the colour as it was.
  if (auto c = mathf::ParseHtmlColor(
          "#" + store_->GetString(keys::kShellColor, keys::kDefaultShellColor))) {
    shellColor = *c;
  } else {
    Log::Warning("profile", "Stored shell colour does not parse; kept as it was");
  }
  if (auto c = mathf::ParseHtmlColor(
          "#" + store_->GetString(keys::kBodyColor, keys::kDefaultBodyColor))) {
    bodyColor = *c;
  } else {
    Log::Warning("profile", "Stored body colour does not parse; kept as it was");
  }
}

std::string PlayerProperties::customGlimmetSettings() const {
  return mathf::ToHtmlRGB(shellColor) + "," + mathf::ToHtmlRGB(bodyColor) + "," +
         std::to_string(useCustomColors ? 1 : 0);
}

int PlayerProperties::TopLeaderboard() const {
  int result = -1;
  for (int i = 0; i < 4; ++i) {
    // Rank 0 is first place. With ranks 0, -1, 0, 2 and scores 600, 0, 510, 900 the result goes
    // from 0 to 2, the monthly board.
    if (rank[i] == 0 && scores[i] >= 503) result = i;
  }
  return result;
}

}  // namespace qm
