#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_server.h"
#include "platform/net/net.h"
#include "tests/platform/net/fault_server.h"

namespace qm::net {
namespace {

using testing::Fault;
using testing::FaultServer;

class LocalBackend {
 public:
  LocalBackend() {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("qm_api_" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    server_ = std::make_unique<backend::BackendServer>(
        backend::BackendConfig{.databasePath = (dir_ / "backend.db").string()});
    EXPECT_TRUE(server_->Start().ok);
  }
  ~LocalBackend() {
    server_->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<backend::BackendServer> server_;
};

void PollUntilIdle(HttpClient& http) {
  for (int i = 0; i < 600 && http.openRequests() > 0; ++i) {
    http.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(ClientApi, LogsInReadsTheProfileAndTheBoards) {
  LocalBackend backend;
  HttpClient http;
  ClientApi api(http, {.baseUrl = backend.url()});
  std::optional<LoginResult> login;
  ApiCall call = api.LoginWithCustomID(
      {.CustomId = "client-api-test",
       .CreateAccount = true,
       .GetPlayerProfile = true,
       .ProfileConstraints = PlayerProfileViewConstraints{.ShowDisplayName = true}},
      [&](const LoginResult& r) { login = r; }, nullptr);
  EXPECT_EQ(api.loginState(), LoginState::LoggingIn);
  PollUntilIdle(http);
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->NewlyCreated);
  EXPECT_FALSE(login->PlayFabId.empty());
  EXPECT_TRUE(api.IsClientLoggedIn());
  EXPECT_EQ(api.loginState(), LoginState::LoggedIn);

  std::optional<std::string> name;
  ApiCall rename = api.UpdateUserTitleDisplayName(
      {.DisplayName = "Mossfoot"},
      [&](const UpdateUserTitleDisplayNameResult& r) { name = r.DisplayName; }, nullptr);
  bool posted = false;
  ApiCall stats = api.UpdatePlayerStatistics(
      {.Statistics = {{"AllTimeLeaderboard", 420}}},
      [&](const UpdatePlayerStatisticsResult&) { posted = true; }, nullptr);
  std::optional<LeaderboardResult> board;
  ApiCall top = api.GetLeaderboard(
      {.StatisticName = "AllTimeLeaderboard",
       .ProfileConstraints =
           PlayerProfileViewConstraints{.ShowDisplayName = true, .ShowAvatarUrl = true}},
      [&](const LeaderboardResult& r) { board = r; }, nullptr);
  PollUntilIdle(http);
  EXPECT_EQ(name, "Mossfoot");
  EXPECT_TRUE(posted);
  ASSERT_TRUE(board);
  ASSERT_EQ(board->Leaderboard.size(), 1u);
  EXPECT_EQ(board->Leaderboard[0].DisplayName, "Mossfoot");
  EXPECT_EQ(board->Leaderboard[0].StatValue, 420);
  EXPECT_EQ(board->Leaderboard[0].Position, 0);
  EXPECT_EQ(board->Leaderboard[0].PlayFabId, login->PlayFabId);
}

TEST(ClientApi, AnErrorAnswerIsReadFromTheBodyAndReportsNoSecrets) {
  LocalBackend backend;
  HttpClient http;
  ClientApi api(http, {.baseUrl = backend.url()});
  std::optional<ApiError> error;
  ApiCall call =
      api.LoginWithCustomID({.CustomId = "secret-custom-id-1234", .CreateAccount = false}, nullptr,
                            [&](const ApiError& e) { error = e; });
  PollUntilIdle(http);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, 1001);
  EXPECT_EQ(error->error, "AccountNotFound");
  EXPECT_EQ(error->httpStatus, 400);
  EXPECT_FALSE(api.IsClientLoggedIn());
  EXPECT_EQ(api.loginState(), LoginState::LoggedOut);
  const std::string report = error->Report();
  EXPECT_NE(report.find("/Client/LoginWithCustomID"), std::string::npos) << report;
  EXPECT_NE(report.find("AccountNotFound 1001"), std::string::npos) << report;
  EXPECT_EQ(report.find("secret-custom-id-1234"), std::string::npos) << report;
}

TEST(ClientApi, ALostSessionEndsTheLoggedInState) {
  const std::string login = testing::HttpReply(
      200, "application/json",
      R"({"code":200,"status":"OK","data":{"PlayFabId":"AB12","SessionTicket":"T-SECRET","NewlyCreated":false}})");
  const std::string gone = testing::HttpReply(
      401, "application/json",
      R"({"code":401,"status":"Unauthorized","error":"NotAuthenticated","errorCode":1074,"errorMessage":"no session"})");
  FaultServer server(Fault::Scripted, {login, gone});
  HttpClient http;
  ClientApi api(http, {.baseUrl = server.url()});
  ApiCall in = api.LoginWithCustomID({.CustomId = "x"}, nullptr, nullptr);
  PollUntilIdle(http);
  ASSERT_TRUE(api.IsClientLoggedIn());
  std::optional<ApiError> error;
  ApiCall board = api.GetLeaderboard({.StatisticName = "DailyLeaderboard"}, nullptr,
                                     [&](const ApiError& e) { error = e; });
  PollUntilIdle(http);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, 1074);
  EXPECT_FALSE(api.IsClientLoggedIn());
  EXPECT_EQ(error->Report().find("T-SECRET"), std::string::npos);
}

// Every way a back-end can misbehave ends as one failed call, never as a crash, and at 60 frames
// a second no poll holds a frame up.
TEST(ClientApi, FaultsFailTheCallWithoutHoldingAFrame) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;  // none: nothing listens on the port
    const char* error;
    bool timedOut;
  };
  const Case cases[] = {
      {"refused", std::nullopt, "ConnectionError", false},
      {"never answers", Fault::NeverAnswers, "ConnectionError", true},
      {"answers after 5 s", Fault::AnswersAfter5s, "", false},
      {"non-JSON 200", Fault::NonJson200, "BadAnswer", false},
      {"HTML 500", Fault::Html500, "BadAnswer", false},
      {"truncated JSON", Fault::TruncatedJson, "BadAnswer", false},
      {"wrong types", Fault::WrongTypes, "BadAnswer", false},
      {"10 MB", Fault::TenMegabytes, "ConnectionError", false},
  };
  struct Run {
    std::unique_ptr<FaultServer> server;
    std::unique_ptr<ClientApi> api;
    ApiCall call;
    std::optional<ApiError> error;
    bool succeeded = false;
  };
  HttpClient http;
  std::vector<Run> runs(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    Run& run = runs[i];
    std::string url = "http://127.0.0.1:" + std::to_string(FaultServer::ClosedPort());
    if (cases[i].fault) {
      run.server = std::make_unique<FaultServer>(*cases[i].fault);
      url = run.server->url();
    }
    run.api = std::make_unique<ClientApi>(http, ClientApiDef{.baseUrl = url});
    // Answers read as a board, so the 5-second answer is a good one.
    run.call = run.api->GetLeaderboard(
        {.StatisticName = "DailyLeaderboard"},
        [&run](const LeaderboardResult&) { run.succeeded = true; },
        [&run](const ApiError& e) { run.error = e; });
  }
  const auto frame = std::chrono::microseconds(16667);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < 60 * 12 && http.openRequests() > 0; ++i) {
    http.Poll();
    next += frame;
    std::this_thread::sleep_until(next);
  }
  EXPECT_EQ(http.openRequests(), 0);
  EXPECT_LT(http.pollMaxMs(), 2.0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Run& run = runs[i];
    if (*cases[i].error == '\0') {
      EXPECT_TRUE(run.succeeded);
      EXPECT_FALSE(run.error);
      continue;
    }
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->error, cases[i].error) << run.error->Report();
    EXPECT_EQ(run.error->timedOut, cases[i].timedOut);
    EXPECT_FALSE(run.api->IsClientLoggedIn());
  }
  EXPECT_EQ(http.requestsTimedOut(), 1);
  EXPECT_EQ(http.requestsFailed(), 3);  // refused, silent, too long; the others had answers
}

}  // namespace
}  // namespace qm::net
