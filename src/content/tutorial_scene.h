// The "Tutorial" scene: the Game scene's run with the tutorial's maps and steps, nothing to
// lose and nothing stored, left through the HUD's close button or the end window.
#pragma once

#include <map>
#include <string>

namespace qm {
class Engine;
}

namespace qm::content {

void BuildTutorialScene(Engine& engine);

// How often each step of the scene's maps has fired, by the step's name ("tap", ...); every
// step the game knows is listed, fired or not.
std::map<std::string, int> TutorialZonesFired(const Engine& engine);

}  // namespace qm::content
