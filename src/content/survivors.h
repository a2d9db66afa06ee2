// The objects that live for the whole process: the profile, the audio manager, the font loader
// and the back-end client with its name generator. Every scene builder calls EnsureSurvivors
// first, so any scene can be started directly from the command line as if the game had started
// normally; a later call finds them alive and makes nothing.
#pragma once

namespace qm {
class Engine;
}

namespace qm::content {

void EnsureSurvivors(Engine& engine);

}  // namespace qm::content
