// Writes the synthesiser's output as 16-bit PCM mono WAV.
#pragma once

#include <string>
#include <vector>

namespace qm::synth {

// Writes beside `path` first and renames over it, so a failed build leaves no half file.
[[nodiscard]] bool WriteWav(const std::string& path, const std::vector<float>& samples,
                            int sampleRate, std::string* error);

}  // namespace qm::synth
