// The game's scenes by name, and the one place that registers their builders.
#pragma once

#include <string>

namespace qm {
class Engine;
}

namespace qm::content {

inline constexpr char kStartScene[] = "Start";
inline constexpr char kEulaScene[] = "EULA";
inline constexpr char kMainMenuScene[] = "MainMenu";
inline constexpr char kGameScene[] = "Game";
inline constexpr char kTutorialScene[] = "Tutorial";
inline constexpr char kDemoScene[] = "Demo";

// Registers every scene this build has. The first scene of a normal start is FirstScene().
void RegisterScenes(Engine& engine);
const char* FirstScene(const Engine& engine);
// The names of the scenes this build registers, in the order of the game's flow, joined by ", ".
std::string SceneList();

}  // namespace qm::content
