// The four online leaderboards; the order indexes the profile's scores and ranks.
#pragma once

#include <cstdint>

namespace qm {

enum class LeaderboardType : int32_t { Daily = 0, Weekly = 1, Monthly = 2, AllTime = 3, Size = 4 };

}  // namespace qm
