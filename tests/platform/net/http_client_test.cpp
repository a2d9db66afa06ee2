/*
 * Exercises HttpClient's queueing, cancelling, hand-out timing and failure reports with real
 * loopback connections, to the local back-end or to FaultServer. PostJson returns an HttpRequest
 * that owns the request, so each test keeps it alive until polling is done. Requests advance
 * through Poll, and the callbacks write to plain locals that are checked afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_server.h"
#include "platform/core/alloc_counter.h"
#include "platform/net/net.h"
#include "tests/platform/net/fault_server.h"
#include "tests/platform/net/local_backend.h"

namespace qm::net {
namespace {

// Can be sent repeatedly: the first post creates the account and later ones log in to it, so each
// is answered with 200.
const char* kLogin = R"({"TitleId":"","CustomId":"http-client-test","CreateAccount":true})";

using testing::LocalBackend;
using testing::PollUntilIdle;

TEST(HttpClient, OneRequestAtATimePerBackEndInOrder) {
  LocalBackend backend;
  HttpClient http;
  std::vector<int> order;
  std::vector<HttpRequest> requests;
  for (int i = 0; i < 3; ++i) {
    // All three name the same back-end in the first argument, which puts them in one queue. The
    // callback copies i, because the loop variable is gone by the time it runs.
    requests.push_back(http.PostJson(backend.url(), backend.url() + "/Client/LoginWithCustomID",
                                     kLogin, {}, [&order, i](const HttpAnswer& a) {
                                       EXPECT_EQ(a.status, 200);
                                       order.push_back(i);
                                     }));
  }
  // One poll starts the first request only; the others stay queued until it is done.
  http.Poll();
  EXPECT_EQ(requests[0].state(), RequestState::Running);
  EXPECT_EQ(requests[1].state(), RequestState::Queued);
  EXPECT_EQ(requests[2].state(), RequestState::Queued);
  PollUntilIdle(http);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const HttpRequest& r : requests) EXPECT_EQ(r.state(), RequestState::Done);
  EXPECT_EQ(http.requestsSent(), 3);
  EXPECT_EQ(http.requestsFailed(), 0);
}

TEST(HttpClient, DroppingTheRequestCancelsIt) {
  LocalBackend backend;
  HttpClient http;
  bool called = false;
  {
    HttpRequest dropped = http.PostJson(backend.url(), backend.url() + "/Client/LoginWithCustomID",
                                        kLogin, {}, [&](const HttpAnswer&) { called = true; });
    // Without this poll the request would be dropped while still queued, and cancelling one in
    // flight would go untested.
    http.Poll();  // running now
  }
  // No poll comes between the end of the scope and this check, so the handle's destructor alone
  // must close the request.
  EXPECT_EQ(http.openRequests(), 0);
  // The lane is free again for the next request.
  bool next = false;
  HttpRequest kept = http.PostJson(backend.url(), backend.url() + "/Client/LoginWithCustomID",
                                   kLogin, {}, [&](const HttpAnswer&) { next = true; });
  PollUntilIdle(http);
  // Checked after further polling, so a late callback of the dropped request would show.
  EXPECT_FALSE(called);
  EXPECT_TRUE(next);
}

TEST(HttpClient, RepeatableRunsHandAnswersOutTwoPollsAfterTheRequest) {
  LocalBackend backend;
  HttpClient http(HttpClientDef{.repeatable = true});
  int handedOutAt = -1;
  // Captured by reference, so the callback records which Poll ran it: started at 1, due at 1 + 2 =
  // 3. The fourth poll would overwrite the 3 if the answer were handed out again.
  int poll = 0;
  HttpRequest r = http.PostJson(backend.url(), backend.url() + "/Client/LoginWithCustomID", kLogin,
                                {}, [&](const HttpAnswer& a) {
                                  EXPECT_EQ(a.status, 200);
                                  handedOutAt = poll;
                                });
  // Polls follow each other without a pause: the second one waits for the answer.
  for (poll = 1; poll <= 4; ++poll) http.Poll();
  EXPECT_EQ(handedOutAt, 3);  // started at poll 1, handed out two polls later
}

TEST(HttpClient, IdlePollsAllocateNothing) {
  HttpClient http;
  // Polled once before the count is read, so what a first poll may allocate is not held against
  // the idle ones.
  http.Poll();
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 1000; ++i) http.Poll();
  EXPECT_EQ(ThreadAllocationCount(), before);
}

TEST(HttpClient, ARefusedConnectionFailsTheRequest) {
  HttpClient http;
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::FaultServer::ClosedPort());
  HttpAnswer got;
  HttpRequest r = http.PostJson(url, url + "/Client/LoginWithCustomID", kLogin, {},
                                [&](const HttpAnswer& a) { got = a; });
  PollUntilIdle(http);
  EXPECT_EQ(r.state(), RequestState::Failed);
  // No HTTP answer arrived, so there is no status to give and the reason is in the failure text.
  EXPECT_EQ(got.status, 0);
  EXPECT_FALSE(got.failure.empty());
  EXPECT_EQ(http.requestsFailed(), 1);
}

TEST(HttpClient, AnAnswerPastTheCapFailsTheRequest) {
  // The reply carries 10 × 1048576 bytes of padding, ten times the cap named in the failure text
  // below.
  testing::FaultServer server(testing::Fault::TenMegabytes);
  HttpClient http;
  HttpAnswer got;
  HttpRequest r = http.PostJson(server.url(), server.url() + "/Client/GetLeaderboard", "{}", {},
                                [&](const HttpAnswer& a) { got = a; });
  PollUntilIdle(http);
  EXPECT_EQ(r.state(), RequestState::Failed);
  EXPECT_NE(got.failure.find("longer than 1048576 bytes"), std::string::npos) << got.failure;
  // The part received before the cap was reached is not passed on.
  EXPECT_TRUE(got.body.empty());
}

}  // namespace
}  // namespace qm::net
