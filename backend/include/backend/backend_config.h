// Settings of the local back-end: statistics, access rules, limits, clock and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::backend {

// How a posted value combines with the stored one.
enum class Aggregation { Last, Max, Min, Sum };

// When a statistic starts a new, empty version. All moments are UTC.
enum class ResetPeriod { Never, Hour, Day, Week, Month };

struct StatisticDef {
  std::string name;
  Aggregation aggregation = Aggregation::Max;
  ResetPeriod reset = ResetPeriod::Never;
};

// The four boards of the game: daily, weekly (Monday 00:00), monthly (1st, 00:00) and all-time.
[[nodiscard]] std::vector<StatisticDef> DefaultStatistics();

enum class LogLevel { Information, Warning, Error };

// Milliseconds since 1970-01-01 00:00 UTC.
using Clock = std::function<std::int64_t()>;
// Called from the server's threads; must be safe to call concurrently.
using LogSink = std::function<void(LogLevel, std::string_view)>;

struct BackendConfig {
  std::string databasePath;              // SQLite file, created when missing
  std::string listenHost = "127.0.0.1";  // loopback unless told otherwise
  int port = 0;                          // 0 picks a free port
  std::vector<StatisticDef> statistics = DefaultStatistics();
  std::string titleId;                       // empty: any TitleId is accepted at login
  std::string adminKey;                      // X-SecretKey value; empty turns the admin surface off
  bool allowClientStatistics = true;         // false answers UpdatePlayerStatistics with 1082
  int rateLimitRequests = 0;                 // calls per ticket per window; 0 = no limit
  int rateLimitWindowSeconds = 60;           // seconds
  int ticketLifetimeSeconds = 24 * 60 * 60;  // seconds
  std::size_t maxBodyBytes = 64 * 1024;  // bytes, whatever the framing; larger bodies are refused
  int threads = 8;                       // unused: every open connection has its own thread
  int loginRateLimitRequests = 120;      // logins per client address per window; 0 = no limit
  int loginRateLimitWindowSeconds = 60;  // seconds
  int maxSessionsPerPlayer = 32;         // live tickets of one player; more logins are throttled
  int maxConnections = 1024;             // open connections; more are answered 429 and closed
  int maxConnectionsPerAddress = 64;     // open connections of one client address
  int idleTimeoutSeconds = 5;            // a connection waiting for its next request closes
  int requestTimeoutSeconds = 10;        // a request's head and body must arrive within this
  // The one web page origin ("http://127.0.0.1:8080") whose browser may call: its requests are
  // answered with CORS headers and its preflights allowed; every other origin gets neither.
  // Empty: no browser page may call.
  std::string corsOrigin;
  Clock clock;  // default: the system clock
  LogSink log;  // default: no log
};

// Loading settings and starting the server fail as every loader of the game does: false, with
// the reason in `error` (when given).
[[nodiscard]] inline bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// Reads a JSON config file into `config` (only the keys it holds change). Errors name the file
// and the key or the byte where parsing stopped.
[[nodiscard]] bool LoadConfigFile(const std::string& path, BackendConfig& config,
                                  std::string* error);

// Reads an admin key file: the first line, without surrounding whitespace.
[[nodiscard]] bool LoadAdminKeyFile(const std::string& path, std::string& key, std::string* error);

[[nodiscard]] std::string_view AggregationName(Aggregation aggregation);
[[nodiscard]] std::string_view ResetPeriodName(ResetPeriod period);

}  // namespace qm::backend
