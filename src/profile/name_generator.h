// Generated display names for new players: two to four syllables drawn at random, on a random
// stream of its own (seeded from the game's seed), so the names do not shift the run's chances.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace qm {

class NameGenerator : public Component {
 public:
  static constexpr size_t kMinLength = 3;  // the back-end's display-name bounds
  static constexpr size_t kMaxLength = 25;

  int namesToGenerate = 0;                 // sample names logged before the first frame
  std::vector<std::string> nameParticles;  // the syllables; scene-configured

  void onCreate() override;
  void onStart() override;

  // A new random name, always 3 to 25 characters (syllables are ASCII).
  std::string GenerateName();

 private:
  const std::string& Particle();
  Random random_;
};

}  // namespace qm
