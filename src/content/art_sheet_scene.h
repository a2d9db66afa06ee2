// "ArtSheet": every sprite of the atlas laid out with its name in the pixel font, at one game
// pixel per screen pixel, so the whole art can be checked in one screenshot.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

inline constexpr char kArtSheetScene[] = "ArtSheet";

void BuildArtSheetScene(Engine& engine);

}  // namespace qm::content
