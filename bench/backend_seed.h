// A board of players written straight into a back-end database whose schema the server has
// made, for the back-end benchmarks: the server then loads it like any other file.
#pragma once

#include <string>

namespace qm::bench {

inline constexpr const char* kSeededBoard = "AllTimeLeaderboard";

// Players "seed-0".."seed-(n-1)", named "Player<i>" (with the lower-case name key the server
// keeps unique), an avatar and a score on kSeededBoard each. False, with the reason on stderr
// prefixed by `tool`, when the database cannot take them.
bool SeedPlayers(const std::string& databasePath, int players, const char* tool);

}  // namespace qm::bench
