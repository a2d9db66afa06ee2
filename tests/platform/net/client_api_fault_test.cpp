// Every way a back-end can misbehave, at 60 frames a second. Run alone (the poll time is the
// figure under test, so other tests must not share the processor).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net.h"
#include "tests/platform/net/fault_server.h"

namespace qm::net {
namespace {

using testing::Fault;
using testing::FaultServer;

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
  RecordProperty("pollMaxMs", std::to_string(http.pollMaxMs()));
  // A poll that waited on any of these servers would take a second or more (the slow one
  // answers after 5 s); on an idle machine the longest poll is about 0.2 ms. The bound leaves
  // room for a busy test machine taking the processor away mid-poll, which is no wait on the
  // network.
  EXPECT_LT(http.pollMaxMs(), 20.0);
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
