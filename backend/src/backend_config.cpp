/*
 * Reads the config and admin key files, and turns enum values to and from the words used in them.
 * LoadConfigFile parses the whole text, then walks the top-level keys, checks each value and
 * writes it to a copy of the caller's settings; the copy replaces the original only after the last
 * key has passed. Whole-number settings share one table of keys and setters, and the enum words
 * come from two tables that serve parsing, naming and error texts alike. The config names a file
 * for the admin key instead of holding the key.
 */
#include "backend/backend_config.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "request_fields.h"

namespace qm::backend {
namespace {

using nlohmann::json;

constexpr std::pair<Aggregation, std::string_view> kAggregations[] = {{Aggregation::Last, "Last"},
                                                                      {Aggregation::Max, "Max"},
                                                                      {Aggregation::Min, "Min"},
                                                                      {Aggregation::Sum, "Sum"}};
constexpr std::pair<ResetPeriod, std::string_view> kPeriods[] = {{ResetPeriod::Never, "Never"},
                                                                 {ResetPeriod::Hour, "Hour"},
                                                                 {ResetPeriod::Day, "Day"},
                                                                 {ResetPeriod::Week, "Week"},
                                                                 {ResetPeriod::Month, "Month"}};

// The settings that are one positive whole number each.
struct Limit {
  std::string_view key;
  // Gets a value already checked to lie between 1 and 1,000,000,000, so the narrowing to int in
  // the setters loses nothing. The setters capture nothing, which lets them be plain function
  // pointers in a constexpr table.
  void (*set)(BackendConfig&, std::int64_t);
};
constexpr Limit kLimits[] = {
    {"ticketLifetimeSeconds",
     [](BackendConfig& c, std::int64_t v) { c.ticketLifetimeSeconds = static_cast<int>(v); }},
    {"maxBodyBytes",
     [](BackendConfig& c, std::int64_t v) { c.maxBodyBytes = static_cast<std::size_t>(v); }},
    {"threads",
     [](BackendConfig& c, std::int64_t v) {
       // Too large a number is lowered, not refused: 1000 becomes 256.
       c.threads = static_cast<int>(std::min<std::int64_t>(v, 256));
     }},
    {"maxSessionsPerPlayer",
     [](BackendConfig& c, std::int64_t v) { c.maxSessionsPerPlayer = static_cast<int>(v); }},
    {"maxConnections",
     [](BackendConfig& c, std::int64_t v) {
       c.maxConnections = static_cast<int>(std::min<std::int64_t>(v, 10'000));
     }},
    {"maxConnectionsPerAddress",
     [](BackendConfig& c, std::int64_t v) { c.maxConnectionsPerAddress = static_cast<int>(v); }},
    {"idleTimeoutSeconds",
     [](BackendConfig& c, std::int64_t v) { c.idleTimeoutSeconds = static_cast<int>(v); }},
    {"requestTimeoutSeconds",
     [](BackendConfig& c, std::int64_t v) { c.requestTimeoutSeconds = static_cast<int>(v); }},
};

// Matches the exact spelling, case included: "Max" is found, "max" is not. Without a match `out`
// keeps its value.
template <typename Enum, std::size_t N>
bool ParseName(const std::pair<Enum, std::string_view> (&table)[N], std::string_view text,
               Enum& out) {
  for (const auto& [value, name] : table) {
    if (name == text) {
      out = value;
      return true;
    }
  }
  return false;
}

template <typename Enum, std::size_t N>
std::string Choices(const std::pair<Enum, std::string_view> (&table)[N]) {
  std::string text;
  for (const auto& [value, name] : table) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  // An empty file yields an empty text and still counts as read; LoadAdminKeyFile refuses it by
  // its own check.
  text << file.rdbuf();
  out = text.str();
  return !file.bad();
}

}  // namespace

std::vector<StatisticDef> DefaultStatistics() {
  return {{"DailyLeaderboard", Aggregation::Max, ResetPeriod::Day},
          {"WeeklyLeaderboard", Aggregation::Max, ResetPeriod::Week},
          {"MonthlyLeaderboard", Aggregation::Max, ResetPeriod::Month},
          {"AllTimeLeaderboard", Aggregation::Max, ResetPeriod::Never}};
}

std::string_view AggregationName(Aggregation aggregation) {
  for (const auto& [value, name] : kAggregations) {
    if (value == aggregation) return name;
  }
  return "Last";
}

std::string_view ResetPeriodName(ResetPeriod period) {
  for (const auto& [value, name] : kPeriods) {
    if (value == period) return name;
  }
  return "Never";
}

bool LoadAdminKeyFile(const std::string& path, std::string& key, std::string* error) {
  std::string text;
  if (!ReadFile(path, text)) return Fail(error, path + ": cannot read the admin key file");
  // Without a line break find gives npos and the whole text is the line. A Windows line end leaves
  // a '\r', which the trimming below removes along with blanks and tabs.
  text = text.substr(0, text.find('\n'));
  const auto first = text.find_first_not_of(" \t\r");
  const auto last = text.find_last_not_of(" \t\r");
  key = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  if (key.empty()) return Fail(error, path + ": the admin key file is empty");
  return true;
}

bool LoadConfigFile(const std::string& path, BackendConfig& config, std::string* error) {
  std::string text;
  if (!ReadFile(path, text)) return Fail(error, path + ": cannot read the config file");
  const std::optional<json> parsed = ParseRequestJson(text);
  if (!parsed) return Fail(error, path + ": not valid JSON: " + JsonProblem(text));
  const json& root = *parsed;
  if (!root.is_object()) return Fail(error, path + ": the config must be a JSON object");

  // Returns false, as Fail does, so a branch can report and leave in one statement. For a file
  // game.json a text reads: game.json: "statistics[1].reset" must be one of Never, Hour, Day,
  // Week, Month.
  const auto bad = [&](const std::string& key, const std::string& what) {
    return Fail(error, path + ": \"" + key + "\" " + what);
  };
  BackendConfig next = config;
  for (auto& [key, value] : root.items()) {
    if (key == "titleId") {
      if (!value.is_string()) return bad(key, "must be a string");
      next.titleId = value.get<std::string>();
    } else if (key == "allowClientStatistics") {
      if (!value.is_boolean()) return bad(key, "must be true or false");
      next.allowClientStatistics = value.get<bool>();
    } else if (key == "adminKeyFile") {
      if (!value.is_string()) return bad(key, "must be a string");
      if (std::string why; !LoadAdminKeyFile(value.get<std::string>(), next.adminKey, &why)) {
        return bad(key, "names an unusable file: " + why);
      }
    } else if (key == "rateLimit" || key == "loginRateLimit") {
      if (!value.is_object()) return bad(key, "must be an object with requests and windowSeconds");
      // Both limits have the same shape; these references pick the pair of fields the loop fills.
      // A member left out keeps the value it had.
      int& requests = key == "rateLimit" ? next.rateLimitRequests : next.loginRateLimitRequests;
      int& window =
          key == "rateLimit" ? next.rateLimitWindowSeconds : next.loginRateLimitWindowSeconds;
      for (auto& [inner, number] : value.items()) {
        // A number written as 1.0 is refused, because the library holds it as floating point. An
        // unsigned number too large for int64 turns negative in the conversion and fails the lower
        // bound.
        if (!number.is_number_integer() || number.get<std::int64_t>() < 0 ||
            number.get<std::int64_t>() > 1'000'000'000) {
          return bad(key + "." + inner, "must be a whole number from 0 to 1000000000");
        }
        if (inner == "requests")
          requests = number.get<int>();
        else if (inner == "windowSeconds")
          window = std::max(1, number.get<int>());
        else
          return bad(key + "." + inner, "is not a known setting");
      }
    } else if (const auto limit = std::find_if(
                   std::begin(kLimits), std::end(kLimits),
                   [name = std::string_view(key)](const Limit& l) { return l.key == name; });
               limit != std::end(kLimits)) {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
          value.get<std::int64_t>() > 1'000'000'000) {
        return bad(key, "must be a whole number from 1 to 1000000000");
      }
      limit->set(next, value.get<std::int64_t>());
    } else if (key == "statistics") {
      if (!value.is_array() || value.empty()) return bad(key, "must be a non-empty array");
      // The listed boards replace the current ones instead of adding to them; a file without this
      // key keeps the list as it was.
      next.statistics.clear();
      for (std::size_t i = 0; i < value.size(); ++i) {
        const json& item = value[i];
        const std::string where = key + "[" + std::to_string(i) + "]";
        if (!item.is_object()) return bad(where, "must be an object");
        // Fields left out keep the struct's defaults, so {"name": "Wins"} alone gives a Max board
        // that never resets.
        StatisticDef def;
        for (auto& [field, fieldValue] : item.items()) {
          if (!fieldValue.is_string()) return bad(where + "." + field, "must be a string");
          const std::string text = fieldValue.get<std::string>();
          if (field == "name") {
            if (text.empty() || text.size() > 128)
              return bad(where + ".name", "must be 1 to 128 characters");
            def.name = text;
          } else if (field == "aggregation") {
            if (!ParseName(kAggregations, text, def.aggregation)) {
              return bad(where + ".aggregation", "must be one of " + Choices(kAggregations));
            }
          } else if (field == "reset") {
            if (!ParseName(kPeriods, text, def.reset)) {
              return bad(where + ".reset", "must be one of " + Choices(kPeriods));
            }
          } else {
            return bad(where + "." + field, "is not a known setting");
          }
        }
        // Checked after the loop because the fields may come in any order.
        if (def.name.empty()) return bad(where + ".name", "is required");
        // The service keys its boards by name, so each name may appear once.
        for (const StatisticDef& other : next.statistics) {
          if (other.name == def.name) return bad(where + ".name", "repeats " + def.name);
        }
        next.statistics.push_back(std::move(def));
      }
    } else {
      // A misspelt key stops the load instead of being dropped. So do databasePath, listenHost,
      // port and corsOrigin, which have no branch here and are set by code.
      return bad(key, "is not a known setting");
    }
  }
  config = std::move(next);
  return true;
}

}  // namespace qm::backend
