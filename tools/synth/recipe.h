// Sound recipes: the small text files in assets/sounds/ that the synthesiser turns into WAVs.
//
//   # comment
//   sound length=0.3 [loop=yes] [gain=1] [lowpass=Hz]        an effect of fixed length
//   voice wave=square freq=440 to=880 length=0.1 ...         one oscillator (keys below)
//
//   sound loop=yes tempo=150 stepsperbeat=4 [gain] [lowpass] a song; its length is its sections
//   instrument lead wave=square duty=0.25 volume=0.2 ...     voice keys less start/length/freq/to
//   pattern leadA lead C5 - E5 . G5 ...                      one token a step: note, "-" hold, "."
//   rest section leadA bassA                                      patterns that start together
//
// Voice keys: wave (square triangle saw sine noise), duty, start, length, freq, to (Hz or a note
// such as C5), slide (exp linear), vibrato, vibratodepth, tremolo, tremolodepth, volume, seed,
// attack, decay, sustain, release; instruments also take gate (fraction of the held steps).
// A pattern line naming an existing pattern of the same instrument continues it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "synth/synth.h"

namespace qm::synth {

struct Recipe {
  SoundDef sound;
  int soundLine = 0;  // line of the "sound" directive, where whole-sound problems are reported
};

struct RecipeError {
  int line = 0;
  std::string reason;
};

[[nodiscard]] std::optional<Recipe> ParseRecipe(std::string_view text, RecipeError& error);

// Reads, parses and renders a recipe file. On failure, `error` is "file:line: reason".
[[nodiscard]] std::optional<std::vector<float>> SynthesiseFile(const std::string& path,
                                                               std::string* error);

}  // namespace qm::synth
