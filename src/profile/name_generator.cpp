#include "profile/name_generator.h"

namespace qm {

namespace {
// Keeps the names' stream apart from the run's, which starts from the same seed.
constexpr uint64_t kStreamSalt = 0x6e616d6573ULL;  // "names"
const std::string kNoParticle = "Glim";
}  // namespace

void NameGenerator::onCreate() { random_.Seed(engine().seed() ^ kStreamSalt); }

void NameGenerator::onStart() {
  for (int i = 0; i < namesToGenerate; ++i) Log::Info("profile", "Sample name: " + GenerateName());
}

const std::string& NameGenerator::Particle() {
  if (nameParticles.empty()) return kNoParticle;
  return nameParticles[static_cast<size_t>(
      random_.Range(0, static_cast<int>(nameParticles.size())))];
}

std::string NameGenerator::GenerateName() {
  const int count = random_.Range(2, 5);  // 2, 3 or 4
  std::string name;
  for (int i = 0; i < count; ++i) name += Particle();
  // Short syllables add one more until the name is long enough; long ones are cut.
  while (name.size() < kMinLength) name += Particle();
  if (name.size() > kMaxLength) name.resize(kMaxLength);
  return name;
}

}  // namespace qm
