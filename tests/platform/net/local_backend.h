// The net tests' loopback server: the local back-end on 127.0.0.1 (a free port) with its
// database in a folder of the test's own, and a poll of the client until its requests are done.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_server.h"
#include "platform/net/net.h"
#include "tests/support/temp_dir.h"

namespace qm::testing {

class LocalBackend {
 public:
  LocalBackend()
      : folder_("qm-net"),
        server_(std::make_unique<backend::BackendServer>(
            backend::BackendConfig{.databasePath = folder_.File("backend.db")})) {
    std::string error;
    EXPECT_TRUE(server_->Start(&error)) << error;
  }
  ~LocalBackend() { server_->Stop(); }
  LocalBackend(const LocalBackend&) = delete;
  LocalBackend& operator=(const LocalBackend&) = delete;

  [[nodiscard]] std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_->Port());
  }

 private:
  test::TempDir folder_;
  std::unique_ptr<backend::BackendServer> server_;
};

// Polls until no request is open (at most three seconds).
inline void PollUntilIdle(net::HttpClient& http) {
  for (int i = 0; i < 600 && http.openRequests() > 0; ++i) {
    http.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qm::testing
