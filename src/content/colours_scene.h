// "Colours": the colours page alone, open from the start (a developer scene, like "ArtSheet"),
// so the page can be scripted, measured and pictured without the settings menu.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

inline constexpr char kColoursScene[] = "Colours";

void BuildColoursScene(Engine& engine);

}  // namespace qm::content
