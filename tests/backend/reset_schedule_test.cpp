/*
 * Checks the next reset time for each period and the text form of timestamps. The reset cases are
 * compared as formatted text, so they depend on FormatTimestamp as well as on NextResetAfter.
 */
#include "reset_schedule.h"

#include <gtest/gtest.h>

#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

using std::chrono::year;

// A time already on a boundary moves on a whole period: Monday 28 December 00:00 gives 4 January.
// Other rows cross a year end and a leap day.
TEST(ResetSchedule, NextResetIsTheFollowingUtcBoundary) {
  const struct {
    ResetPeriod period;
    std::int64_t after;
    const char* expected;
  } cases[] = {
      {ResetPeriod::Hour, UtcMs(year{2026} / 12 / 23, 10, 30), "2026-12-23T11:00:00Z"},
      {ResetPeriod::Day, UtcMs(year{2026} / 12 / 31, 23, 59, 59), "2027-01-01T00:00:00Z"},
      {ResetPeriod::Day, UtcMs(year{2026} / 12 / 23), "2026-12-24T00:00:00Z"},  // strictly after
      {ResetPeriod::Week, UtcMs(year{2026} / 12 / 23, 8), "2026-12-28T00:00:00Z"},  // Wednesday
      {ResetPeriod::Week, UtcMs(year{2026} / 12 / 28), "2027-01-04T00:00:00Z"},     // Monday 00:00
      {ResetPeriod::Week, UtcMs(year{2027} / 1 / 3, 23), "2027-01-04T00:00:00Z"},   // Sunday
      {ResetPeriod::Month, UtcMs(year{2026} / 12 / 23), "2027-01-01T00:00:00Z"},
      {ResetPeriod::Month, UtcMs(year{2028} / 2 / 29, 12), "2028-03-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    const auto next = NextResetAfter(c.period, c.after);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(FormatTimestamp(*next), c.expected) << ResetPeriodName(c.period);
  }
  // Never has no next reset, shown by an empty optional instead of a far-off date.
  EXPECT_FALSE(NextResetAfter(ResetPeriod::Never, 0).has_value());
}

TEST(ResetSchedule, TimestampsWriteMillisecondsOnlyWhenSet) {
  EXPECT_EQ(FormatTimestamp(0), "1970-01-01T00:00:00Z");
  // The 512 ms are added outside UtcMs, which takes whole seconds only.
  EXPECT_EQ(FormatTimestamp(UtcMs(year{2025} / 5 / 1, 18, 22, 10) + 512),
            "2025-05-01T18:22:10.512Z");
}

}  // namespace
}  // namespace qm::backend::testing
