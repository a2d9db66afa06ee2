// Shared set-up of the back-end tests: a server on a loopback port 0 with a clock the test sets,
// a temporary folder for its database, and a small HTTP client speaking the Client API.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "backend/backend_server.h"

namespace qm::backend::testing {

using nlohmann::json;

// Reads the day and time as UTC, so the machine's time zone plays no part: 2 January 1970 at 01:00
// gives 86,400,000 + 3,600,000 = 90,000,000.
inline std::int64_t UtcMs(std::chrono::year_month_day day, int hour = 0, int minute = 0,
                          int second = 0) {
  using namespace std::chrono;
  const auto t = sys_days{day} + hours(hour) + minutes(minute) + seconds(second);
  return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // Two random draws go into the name so that test processes running side by side do not share a
    // folder.
    path_ = std::filesystem::temp_directory_path() /
            ("qm_backend_test_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed delete instead of throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A status of 0 means that no HTTP answer came. ErrorCode and Data throw when body is not a JSON
// object, which includes that case, so check status first.
struct Answer {
  int status = 0;
  json body;
  std::string text;  // the body as it came
  std::string retryAfter;
  [[nodiscard]] int ErrorCode() const { return body.value("errorCode", 0); }
  [[nodiscard]] const json& Data() const { return body.at("data"); }
};

class ApiClient {
 public:
  explicit ApiClient(int port) : client_("127.0.0.1", port) {
    client_.set_read_timeout(10, 0);
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);
  }
  Answer Post(const std::string& path, const std::string& body, const std::string& ticket = {},
              const std::string& secretKey = {},
              const std::string& contentType = "application/json") {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
    if (!secretKey.empty()) headers.emplace("X-SecretKey", secretKey);
    auto result = client_.Post(path, headers, body, contentType);
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.text = result->body;
    // With exceptions off, a body that is not JSON becomes a discarded value; text still holds it
    // for the failure message.
    answer.body = json::parse(result->body, nullptr, false);
    answer.retryAfter = result->get_header_value("Retry-After");
    return answer;
  }
  Answer Call(const std::string& path, const json& body, const std::string& ticket = {}) {
    return Post(path, body.dump(), ticket);
  }

 private:
  httplib::Client client_;
};

struct Login {
  std::string ticket;
  std::string playFabId;
};

// A server with the default four statistics, an admin key and a settable clock.
class BackendFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAdminKey = "test-admin-key-7f3a";

  void SetUp() override { StartServer(); }
  void TearDown() override { StopServer(); }

  // Runs after the defaults are set and before the server takes the config, on restarts too, so an
  // override can replace a default.
  virtual void Configure(BackendConfig&) {}

  void StartServer() {
    BackendConfig config;
    config.databasePath = dir_.File("backend.db");
    config.adminKey = kAdminKey;
    // The callback shares ownership of the clock value, so SetNow takes effect on a server that is
    // already running.
    config.clock = [now = now_] { return now->load(); };
    config.log = [lines = logLines_](LogLevel, std::string_view line) {
      std::lock_guard lock(lines->mutex);
      lines->lines.emplace_back(line);
    };
    Configure(config);
    server_ = std::make_unique<BackendServer>(std::move(config));
    std::string error;
    // A failure leaves only this function, with client_ still null. Under SetUp it also keeps the
    // test body from running; after RestartServer the body goes on.
    ASSERT_TRUE(server_->Start(&error)) << error;
    client_ = std::make_unique<ApiClient>(server_->Port());
  }
  // Drops the client first, so its kept-alive connection is closed before the server stops. The
  // null check lets TearDown call this after an earlier stop.
  void StopServer() {
    client_.reset();
    if (server_) server_->Stop();
    server_.reset();
  }
  // The folder, clock and log lines belong to the fixture, so the new server gets the same
  // database path and time. The client is rebuilt, as the port may differ.
  void RestartServer() {
    StopServer();
    StartServer();
  }

  void SetNow(std::int64_t ms) { now_->store(ms); }

  Login LoginAs(const std::string& customId) {
    const Answer answer = client_->Call("/Client/LoginWithCustomID",
                                        {{"CustomId", customId}, {"CreateAccount", true}});
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    if (answer.status != 200) return {};
    return {answer.Data().at("SessionTicket"), answer.Data().at("PlayFabId")};
  }
  Answer Post(const Login& login, const std::string& statistic, int value) {
    // The extra braces make Statistics an array holding one object with the two fields, not an
    // object itself.
    return client_->Call("/Client/UpdatePlayerStatistics",
                         {{"Statistics", {{{"StatisticName", statistic}, {"Value", value}}}}},
                         login.ticket);
  }
  Answer Admin(const std::string& path, const json& body, const std::string& key = kAdminKey) {
    return client_->Post(path, body.dump(), {}, key);
  }
  std::vector<std::string> LogLines() {
    std::lock_guard lock(logLines_->mutex);
    return logLines_->lines;
  }

  struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
  };

  // Declared before server_ and therefore destroyed after it, so the folder outlasts the server.
  TempDir dir_;
  std::shared_ptr<std::atomic<std::int64_t>> now_ =
      std::make_shared<std::atomic<std::int64_t>>(UtcMs(std::chrono::year{2026} / 12 / 23, 12));
  std::shared_ptr<Lines> logLines_ = std::make_shared<Lines>();
  std::unique_ptr<BackendServer> server_;
  std::unique_ptr<ApiClient> client_;
};

}  // namespace qm::backend::testing
