// A browser page calls the back-end only from the origin it was started for: that origin's
// preflights are allowed and its answers carry CORS headers; any other origin gets neither, and
// the desktop game (no Origin) is answered as before.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

constexpr const char* kPage = "http://127.0.0.1:8080";
constexpr const char* kLogin = R"({"CustomId":"cors-player","CreateAccount":true})";

struct Sent {
  int status = 0;
  std::string allowOrigin;
  std::string allowHeaders;
};

Sent Send(int port, const char* method, const char* origin) {
  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers;
  if (*origin) headers.emplace("Origin", origin);
  const bool preflight = std::string(method) == "OPTIONS";
  if (preflight) {
    headers.emplace("Access-Control-Request-Method", "POST");
    headers.emplace("Access-Control-Request-Headers", "content-type,x-authorization");
  }
  httplib::Result result =
      preflight ? client.Options("/Client/LoginWithCustomID", headers)
                : client.Post("/Client/LoginWithCustomID", headers, kLogin, "application/json");
  if (!result) return {};
  return {result->status, result->get_header_value("Access-Control-Allow-Origin"),
          result->get_header_value("Access-Control-Allow-Headers")};
}

class BackendCors : public BackendFixture {
  void Configure(BackendConfig& config) override { config.corsOrigin = kPage; }
};

TEST_F(BackendCors, OnlyThePagesOriginIsAnsweredForBrowsers) {
  const struct {
    const char* method;
    const char* origin;
    int status;
    bool allowed;
  } cases[] = {
      {"OPTIONS", kPage, 204, true},
      {"OPTIONS", "http://127.0.0.1:9999", 403, false},
      {"OPTIONS", "https://evil.example", 403, false},
      {"POST", kPage, 200, true},
      {"POST", "https://evil.example", 200, false},  // answered, but its browser hides it
      {"POST", "", 200, false},                      // the desktop game
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " from '" + c.origin + "'");
    const Sent sent = Send(server_->Port(), c.method, c.origin);
    EXPECT_EQ(sent.status, c.status);
    EXPECT_EQ(sent.allowOrigin, c.allowed ? kPage : "");
    if (c.allowed && std::string(c.method) == "OPTIONS") {
      EXPECT_NE(sent.allowHeaders.find("X-Authorization"), std::string::npos);
    }
  }
}

TEST_F(BackendFixture, WithoutACorsOriginNoPageIsAllowed) {
  EXPECT_EQ(Send(server_->Port(), "OPTIONS", kPage).status, 403);
  EXPECT_EQ(Send(server_->Port(), "POST", kPage).allowOrigin, "");
}

}  // namespace
}  // namespace qm::backend::testing
