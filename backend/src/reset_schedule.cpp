/*
 * Computes when a statistics period ends and writes epoch milliseconds as UTC text. Both functions
 * hold no state and round down with floor, which goes towards the past, so moments before 1970
 * also land on the right hour or day.
 */
#include "reset_schedule.h"

#include <chrono>
#include <cstdio>

namespace qm::backend {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::sys_days;
using std::chrono::sys_time;

std::int64_t ToMs(sys_time<milliseconds> t) { return t.time_since_epoch().count(); }

}  // namespace

std::optional<std::int64_t> NextResetAfter(ResetPeriod period, std::int64_t afterMs) {
  const sys_time<milliseconds> after{milliseconds(afterMs)};
  switch (period) {
    case ResetPeriod::Never:
      return std::nullopt;
    case ResetPeriod::Hour:
      // Rounding down and then adding one whole unit keeps the result strictly later: 10:00
      // exactly gives 11:00, and so does 10:59.
      return ToMs(floor<hours>(after) + hours(1));
    case ResetPeriod::Day:
      return ToMs(floor<days>(after) + days(1));
    case ResetPeriod::Week: {
      const sys_days today = floor<days>(after);
      const std::chrono::weekday weekday{today};
      // Days since the last Monday: Monday 0 .. Sunday 6.
      const unsigned sinceMonday = (weekday.c_encoding() + 6) % 7;
      // A Wednesday has encoding 3, so (3 + 6) % 7 = 2 days are taken off and 7 added, five days
      // ahead. A Monday takes off none and gets the next Monday, never itself.
      return ToMs(today - days(sinceMonday) + days(7));
    }
    case ResetPeriod::Month: {
      const std::chrono::year_month_day date{floor<days>(after)};
      // Going to the 1st before adding the month keeps the date valid, as 31 January plus a month
      // would not be. December rolls into January of the next year.
      const auto next = date.year() / date.month() / 1 + std::chrono::months(1);
      return ToMs(sys_days{next});
    }
  }
  return std::nullopt;
}

std::string FormatTimestamp(std::int64_t ms) {
  const sys_time<milliseconds> t{milliseconds(ms)};
  const sys_days day = floor<days>(t);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{t - day};
  char text[40];
  const long long millis = time.subseconds().count();
  if (millis != 0) {
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()), millis);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
  }
  return text;
}

}  // namespace qm::backend
