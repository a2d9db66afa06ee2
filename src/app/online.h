// The game's back-end: by default the local one (the same server as `quillmoor-backend`) on
// 127.0.0.1, port 0, with its database in the data folder, running from before the first frame
// to after the last; `--backend URL` or `--title-id ID` choose a remote title instead. Adds the
// network services and the device id to the engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"

namespace qm {
class Engine;
class Device;
class DataFolderLock;
namespace backend {
class BackendServer;
}
}  // namespace qm

namespace qm::app {

struct OnlineServices {
  std::unique_ptr<DataFolderLock> lock;
  // Shared, not unique: the browser build has no local server and never completes the type.
  std::shared_ptr<backend::BackendServer> server;
  std::string backend;  // "local", the remote base URL, or "none" when the game is offline

  OnlineServices();
  ~OnlineServices();
};

// The base URL a remote title is reached at, from the options or the build's defaults; empty
// for the local back-end.
std::string RemoteBackendUrl(const Options& options);
std::string TitleId(const Options& options);

// Never fails the program: a back-end that cannot be had leaves the game offline, with a warning.
std::unique_ptr<OnlineServices> AddOnlineServices(Engine& engine, Device& device,
                                                  const Options& options,
                                                  const std::filesystem::path& dataDir);

}  // namespace qm::app
