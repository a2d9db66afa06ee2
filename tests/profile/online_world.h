// A real engine as the program sets it up for the flow's scenes, with the network services, a
// device id and the local back-end on 127.0.0.1, port 0, in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "backend/backend_server.h"
#include "platform/device/device.h"
#include "platform/net/net.h"
#include "profile/playfab_manager.h"
#include "tests/scenes/ui_flow_world.h"

namespace qm::test {

struct TempFolder {
  TempFolder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() /
           ("qm_online_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// The local back-end, as the game runs it (optionally with an admin key for bans).
struct LocalBackend {
  explicit LocalBackend(std::string adminKey = {}, int port = 0) {
    server = std::make_unique<backend::BackendServer>(backend::BackendConfig{
        .databasePath = (folder.path / "backend.db").string(), .port = port, .adminKey = adminKey});
    std::string error;
    EXPECT_TRUE(server->Start(&error)) << error;
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }
  TempFolder folder;
  std::unique_ptr<backend::BackendServer> server;
};

struct OnlineWorld : UiFlowWorld {
  net::HttpClient* http = nullptr;
  net::ClientApi* api = nullptr;
  Device* device = nullptr;

  // An empty url leaves the network out: the game then stays logged out.
  explicit OnlineWorld(const std::string& backendUrl,
                       const std::string& deviceId = "device-of-test") {
    device = &engine.AddService<Device>(engine, nullptr);
    device->SetDeviceUniqueIdentifier(deviceId);
    if (backendUrl.empty()) return;
    http = &engine.AddService<net::HttpClient>();
    api = &engine.AddService<net::ClientApi>(*http, net::ClientApiDef{.baseUrl = backendUrl});
  }
  ~OnlineWorld() { PlayfabManager::instance.Reset(); }

  // Frames at 60 a second, with a short real pause so answers can travel.
  bool RunUntilIdle(int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      engine.RunFrame(1.0f / 60);
      if (!http || http->openRequests() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) {
      engine.RunFrame(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

}  // namespace qm::test
