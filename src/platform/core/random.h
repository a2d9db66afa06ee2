// Seedable random numbers; one generator per engine so a seeded run repeats exactly.
#pragma once

#include <cstdint>

namespace qm {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform in [min, max], both ends included.
  float Range(float min, float max);
  // Uniform in [min, max): the top is excluded; min when max <= min.
  int Range(int min, int max);

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace qm
