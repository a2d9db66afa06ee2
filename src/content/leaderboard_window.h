// The leaderboard window of the "MainMenu" and "Game" scenes: the board's title between two
// arrows, up to eleven rows, the loading and offline notices, a Back button, and the built-in
// lines of made-up players that fill short boards. Built hidden under the camera.
#pragma once

namespace qm {
class Engine;
class Object;
class LeaderboardManager;
}  // namespace qm

namespace qm::content {

LeaderboardManager& BuildLeaderboardWindow(Engine& engine, Object& mainCamera);

}  // namespace qm::content
