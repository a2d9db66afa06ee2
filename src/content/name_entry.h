// The name entry menu of the scenes with leaderboards ("MainMenu", "Game"): the typed name in
// a framed field, a line for why a name was refused, the on-screen keyboard, Caps, Del, Clear
// and Enter, and a close button. Built inactive under the camera and joined to the scene's
// leaderboard window and settings menu.
#pragma once

namespace qm {
class Engine;
class LeaderboardManager;
class Object;
class PlayerName;
}  // namespace qm

namespace qm::content {

struct SettingsMenu;

PlayerName& BuildNameEntry(Engine& engine, Object& mainCamera, LeaderboardManager& leaderboards,
                           const SettingsMenu& settings);

}  // namespace qm::content
