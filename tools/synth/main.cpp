// qm-synth RECIPE OUT.wav: renders one sound recipe. Run by the build for every file in
// assets/sounds/; a recipe that does not parse fails the build with file:line: reason.
#include <cstdio>
#include <string>

#include "synth/recipe.h"
#include "synth/wav_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm-synth RECIPE OUT.wav\n");
    return 2;
  }
  std::string error;
  const auto samples = qm::synth::SynthesiseFile(argv[1], &error);
  if (!samples) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!qm::synth::WriteWav(argv[2], *samples, qm::synth::kSampleRate, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
