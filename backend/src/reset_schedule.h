// Reset moments of statistics (UTC) and the API's timestamp text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/backend_config.h"

namespace qm::backend {

// The first reset moment strictly after `afterMs` (ms since the epoch, UTC); none for Never.
// Hour: every :00; Day: 00:00; Week: Monday 00:00; Month: the 1st, 00:00.
[[nodiscard]] std::optional<std::int64_t> NextResetAfter(ResetPeriod period, std::int64_t afterMs);

// ISO-8601 UTC, e.g. "2025-05-05T00:00:00Z"; milliseconds are written only when not zero.
[[nodiscard]] std::string FormatTimestamp(std::int64_t ms);

}  // namespace qm::backend
