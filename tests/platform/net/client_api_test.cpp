/*
 * Drives ClientApi over a real HttpClient against loopback servers: the local back-end for genuine
 * answers, FaultServer for scripted ones. The callbacks store results in locals, and these are
 * read only after PollUntilIdle has pumped the client, since a call by itself brings no answer.
 * Each ApiCall stays in a named variable until then. Server, client and api are declared in that
 * order, so they are destroyed in reverse and the server outlives whatever talks to it.
 */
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
#include "tests/platform/net/local_backend.h"

namespace qm::net {
namespace {

using testing::Fault;
using testing::FaultServer;

using testing::LocalBackend;
using testing::PollUntilIdle;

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
  // Checked before the first poll: the state changes as soon as the call is made, not when the
  // answer arrives.
  EXPECT_EQ(api.loginState(), LoginState::LoggingIn);
  PollUntilIdle(http);
  ASSERT_TRUE(login);
  // LocalBackend keeps its database in a folder of its own, so this CustomId cannot exist yet and
  // CreateAccount has to make the account.
  EXPECT_TRUE(login->NewlyCreated);
  EXPECT_FALSE(login->PlayFabId.empty());
  EXPECT_TRUE(api.IsClientLoggedIn());
  EXPECT_EQ(api.loginState(), LoginState::LoggedIn);

  std::optional<std::string> name;
  // The three calls are issued together, with no poll between them. The board can show the new
  // name and the 420 only if they are carried out in this order, so moving GetLeaderboard up would
  // break the checks below.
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
  // The fresh database holds one player, hence one entry, and positions count from zero.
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
  // With CreateAccount false and an empty database the login has no account to find, which gives a
  // real error answer without a scripted server.
  ApiCall call =
      api.LoginWithCustomID({.CustomId = "secret-custom-id-1234", .CreateAccount = false}, nullptr,
                            [&](const ApiError& e) { error = e; });
  PollUntilIdle(http);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, 1001);
  EXPECT_EQ(error->error, "AccountNotFound");
  EXPECT_EQ(error->httpStatus, 400);
  EXPECT_FALSE(api.IsClientLoggedIn());
  // A failed login must not leave the state at LoggingIn.
  EXPECT_EQ(api.loginState(), LoginState::LoggedOut);
  const std::string report = error->Report();
  EXPECT_NE(report.find("/Client/LoginWithCustomID"), std::string::npos) << report;
  EXPECT_NE(report.find("AccountNotFound 1001"), std::string::npos) << report;
  // The id was part of the request, so this guards against a report that quotes what was sent.
  EXPECT_EQ(report.find("secret-custom-id-1234"), std::string::npos) << report;
}

TEST(ClientApi, ALostSessionEndsTheLoggedInState) {
  const std::string login = testing::HttpReply(
      200, "application/json",
      R"({"code":200,"status":"OK","data":{"PlayFabId":"AB12","SessionTicket":"T-SECRET","NewlyCreated":false}})");
  const std::string gone = testing::HttpReply(
      401, "application/json",
      R"({"code":401,"status":"Unauthorized","error":"NotAuthenticated","errorCode":1074,"errorMessage":"no session"})");
  // The server closes each connection after one reply and moves on in the script: the login gets
  // the first reply, the leaderboard call the 401.
  FaultServer server(Fault::Scripted, {login, gone});
  HttpClient http;
  ClientApi api(http, {.baseUrl = server.url()});
  // Both callbacks are null, so the logged-in state has to come from the api's own reading of the
  // answer.
  ApiCall in = api.LoginWithCustomID({.CustomId = "x"}, nullptr, nullptr);
  PollUntilIdle(http);
  ASSERT_TRUE(api.IsClientLoggedIn());
  std::optional<ApiError> error;
  ApiCall board = api.GetLeaderboard({.StatisticName = "DailyLeaderboard"}, nullptr,
                                     [&](const ApiError& e) { error = e; });
  PollUntilIdle(http);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode, 1074);
  // The 401 came to a leaderboard call, not to a login, and still ends the session.
  EXPECT_FALSE(api.IsClientLoggedIn());
  EXPECT_EQ(error->Report().find("T-SECRET"), std::string::npos);
}

// Answers a faulty back-end could send that once broke the reader: each is one failed call.
TEST(ClientApi, AnswersThatBrokeTheReaderAreErrors) {
  // With the bracket already in the body this makes 100,001 nested lists. The body is about 200
  // KB, below the client's cap of 1048576 bytes, so it reaches the reader.
  const std::string deep(100000, '[');
  struct Case {
    const char* name;
    std::string body;
    const char* error;
    const char* report;  // a part of the error's report
  };
  const Case cases[] = {
      // Printing nested details recursed once per level and overflowed the stack.
      {"deeply nested details",
       R"({"code":400,"error":"InvalidParams","errorCode":1000,"errorDetails":{"StatisticName":[)" +
           deep + std::string(deep.size(), ']') + "]}}",
       "InvalidParams", "StatisticName: (a list)"},
      // The window shows Position + 1, which overflowed.
      {"last position",
       R"({"code":200,"data":{"Leaderboard":[{"PlayFabId":"A","Position":2147483647,"StatValue":1}]}})",
       "BadAnswer", "'Position' is not a place"},
      {"negative position",
       R"({"code":200,"data":{"Leaderboard":[{"PlayFabId":"A","Position":-1,"StatValue":1}]}})",
       "BadAnswer", "'Position' is not a place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A BadAnswer case is sent as a 200 whose data is wrong, the other as a genuine 400. The
    // std::string makes this compare text; two const char* would compare addresses.
    const int status = std::string(c.error) == "BadAnswer" ? 200 : 400;
    FaultServer server(Fault::Scripted, {testing::HttpReply(status, "application/json", c.body)});
    HttpClient http;
    ClientApi api(http, {.baseUrl = server.url()});
    std::optional<ApiError> error;
    bool succeeded = false;
    ApiCall call = api.GetLeaderboard(
        {.StatisticName = "DailyLeaderboard"}, [&](const LeaderboardResult&) { succeeded = true; },
        [&](const ApiError& e) { error = e; });
    PollUntilIdle(http);
    EXPECT_FALSE(succeeded);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, c.error);
    // For the nested case the fragment shows that the list is summed up as "(a list)" and not
    // printed level by level.
    EXPECT_NE(error->Report().find(c.report), std::string::npos) << error->Report();
  }
}

}  // namespace
}  // namespace qm::net
