/*
 * Exercises the path from a JSON settings file on disk to a filled BackendConfig, and the
 * comparison used for secrets. Good input is checked field by field, while each bad input must
 * make LoadConfigFile return false, explain itself in the error text and leave the caller's title
 * id alone. The files are written into a TempDir by a small helper, so a test needs that directory
 * alive until loading is done.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "backend_service.h"
#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// caller sees the path. Writing to the same name again replaces the old contents, which the loop
// over bad files depends on.
std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  std::ofstream(path) << text;
  return path;
}

TEST(BackendConfig, DefaultsAreTheFourMaxBoards) {
  const auto stats = DefaultStatistics();
  // Stops the test on a wrong size, because the loop below indexes the first four entries
  // directly.
  ASSERT_EQ(stats.size(), 4u);
  const std::pair<const char*, ResetPeriod> expected[] = {
      {"DailyLeaderboard", ResetPeriod::Day},
      {"WeeklyLeaderboard", ResetPeriod::Week},
      {"MonthlyLeaderboard", ResetPeriod::Month},
      {"AllTimeLeaderboard", ResetPeriod::Never}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stats[i].name, expected[i].first);
    EXPECT_EQ(stats[i].reset, expected[i].second);
    EXPECT_EQ(stats[i].aggregation, Aggregation::Max);
  }
}

TEST(BackendConfig, LoadsAFileWithStatisticsLimitsAndKeyFile) {
  TempDir dir;
  // Padding and a second line are deliberate: the expected key is the first line with its
  // surrounding blanks removed.
  const std::string key = Write(dir, "admin.key", "  s3cret-key  \nsecond line\n");
  // The raw string is closed and reopened around the key path, since the temporary directory is
  // known only at run time.
  const std::string path = Write(dir, "backend.json", R"({
    "titleId": "7F3A2",
    "allowClientStatistics": false,
    "adminKeyFile": ")" + key + R"(",
    "rateLimit": {"requests": 20, "windowSeconds": 30},
    "ticketLifetimeSeconds": 600,
    "loginRateLimit": {"requests": 5, "windowSeconds": 10},
    "maxSessionsPerPlayer": 4,
    "maxConnections": 300,
    "maxConnectionsPerAddress": 20,
    "idleTimeoutSeconds": 2,
    "requestTimeoutSeconds": 3,
    "statistics": [{"name": "Best", "aggregation": "Sum", "reset": "Hour"}]
  })");
  BackendConfig config;
  std::string error;
  ASSERT_TRUE(LoadConfigFile(path, config, &error)) << error;
  EXPECT_EQ(config.titleId, "7F3A2");
  EXPECT_FALSE(config.allowClientStatistics);
  EXPECT_EQ(config.adminKey, "s3cret-key");
  EXPECT_EQ(config.rateLimitRequests, 20);
  EXPECT_EQ(config.rateLimitWindowSeconds, 30);
  EXPECT_EQ(config.ticketLifetimeSeconds, 600);
  EXPECT_EQ(config.loginRateLimitRequests, 5);
  EXPECT_EQ(config.loginRateLimitWindowSeconds, 10);
  EXPECT_EQ(config.maxSessionsPerPlayer, 4);
  EXPECT_EQ(config.maxConnections, 300);
  EXPECT_EQ(config.maxConnectionsPerAddress, 20);
  EXPECT_EQ(config.idleTimeoutSeconds, 2);
  EXPECT_EQ(config.requestTimeoutSeconds, 3);
  ASSERT_EQ(config.statistics.size(), 1u);
  EXPECT_EQ(config.statistics[0].aggregation, Aggregation::Sum);
  EXPECT_EQ(config.statistics[0].reset, ResetPeriod::Hour);
}

TEST(BackendConfig, BadFilesNameTheFileAndThePlaceAndChangeNothing) {
  TempDir dir;
  const struct {
    const char* text;
    const char* mention;
  } cases[] = {
      {R"({"titleId": "x",})", "byte"},
      {R"([1])", "JSON object"},
      {R"({"titelId": "x"})", "\"titelId\""},
      {R"({"statistics": [{"name": "A", "aggregation": "Most"}]})", "statistics[0].aggregation"},
      {R"({"statistics": [{"name": "A", "reset": "Fortnight"}]})", "statistics[0].reset"},
      {R"({"statistics": [{"name": "A"}, {"name": "A"}]})", "statistics[1].name"},
      {R"({"rateLimit": {"requests": -1}})", "rateLimit.requests"},
      {R"({"adminKeyFile": "/nonexistent/key"})", "/nonexistent/key"},
      {R"({"threads": 1e400})", "too large"},
      {R"({"maxConnections": 0})", "maxConnections"},
      {R"({"loginRateLimit": {"requests": 1.5}})", "loginRateLimit.requests"},
  };
  for (const auto& c : cases) {
    const std::string path = Write(dir, "bad.json", c.text);
    BackendConfig config;
    // A marker that must survive the failed load.
    config.titleId = "unchanged";
    std::string error;
    EXPECT_FALSE(LoadConfigFile(path, config, &error)) << c.text;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // List positions count from zero, so two statistics named "A" are reported at statistics[1],
    // the repeat.
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    EXPECT_EQ(config.titleId, "unchanged");
  }
  BackendConfig config;
  EXPECT_FALSE(LoadConfigFile(dir.File("missing.json"), config, nullptr));
}

TEST(BackendConfig, SecretsCompareWholeTexts) {
  EXPECT_TRUE(SecretsEqual("abc", "abc"));
  EXPECT_FALSE(SecretsEqual("abc", "abd"));
  EXPECT_FALSE(SecretsEqual("abc", "abcd"));
  EXPECT_FALSE(SecretsEqual("", "a"));
  // The explicit length keeps the embedded zero byte; a comparison that stopped there would find
  // both texts equal to "a".
  EXPECT_FALSE(SecretsEqual(std::string("a\0b", 3), "a"));
}

}  // namespace
}  // namespace qm::backend::testing
