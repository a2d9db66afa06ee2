/*
 * Lists the stage difficulties and converts them to and from their names, also at compile time.
 */
#pragma once

#include <optional>
#include <string_view>

namespace qm {

enum class DifficultyLevel { Flat = 0, Easy = 1, Medium = 2, Hard = 3 };

constexpr std::string_view DifficultyName(DifficultyLevel d) {
  switch (d) {
    case DifficultyLevel::Flat:
      return "Flat";
    case DifficultyLevel::Easy:
      return "Easy";
    case DifficultyLevel::Medium:
      return "Medium";
    case DifficultyLevel::Hard:
      return "Hard";
  }
  return "Flat";
}

// Compares with DifficultyName() itself, so both directions agree. Case matters: "easy" gives
// nullopt. A new level must join this list.
constexpr std::optional<DifficultyLevel> ParseDifficulty(std::string_view text) {
  for (DifficultyLevel d : {DifficultyLevel::Flat, DifficultyLevel::Easy, DifficultyLevel::Medium,
                            DifficultyLevel::Hard}) {
    if (DifficultyName(d) == text) return d;
  }
  return std::nullopt;
}

}  // namespace qm
