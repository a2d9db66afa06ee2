#include "app/online.h"

#include <fstream>

#include "backend/backend_server.h"
#include "platform/core/core.h"
#include "platform/device/device.h"
#include "platform/net/net.h"

namespace qm::app {

OnlineServices::OnlineServices() = default;
OnlineServices::~OnlineServices() {
  if (server) server->Stop();
}

std::unique_ptr<OnlineServices> AddOnlineServices(Engine& engine, Device& device,
                                                  const Options& options,
                                                  const std::filesystem::path& dataDir) {
  auto online = std::make_unique<OnlineServices>();
  online->backend = "none";
  std::string error;
  const std::string id = LoadOrCreateDeviceId(dataDir.string(), &error);
  if (id.empty()) {
    Log::Warning("app", "No device id (" + error + "); the game stays offline");
    return online;
  }
  device.SetDeviceUniqueIdentifier(id);

  std::string url = RemoteBackendUrl(options);
  if (url.empty()) {
    // The local back-end: one game per data folder, since the server keeps its boards in memory.
    online->lock = DataFolderLock::Acquire(dataDir.string(), &error);
    if (!online->lock) {
      Log::Warning("app",
                   "The local back-end is not started (" + error + "); the game stays offline");
      return online;
    }
    // The database holds the account's custom id: readable by this user only, like device-id
    // (SQLite gives its journal files the database's mode).
    const std::filesystem::path db = dataDir / "backend.db";
    std::error_code ec;
    if (!std::filesystem::exists(db, ec)) std::ofstream(db).close();
    std::filesystem::permissions(
        db, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    online->server = std::make_unique<backend::BackendServer>(
        backend::BackendConfig{.databasePath = db.string()});
    if (std::string why; !online->server->Start(&why)) {
      Log::Warning("app",
                   "The local back-end is not started (" + why + "); the game stays offline");
      online->server.reset();
      return online;
    }
    url = "http://127.0.0.1:" + std::to_string(online->server->Port());
    online->backend = "local";
  } else {
    online->backend = url;
  }
  // Seeded headless runs repeat: answers come a fixed number of frames after their request.
  const bool repeatable = options.headless && !options.realtime;
  auto& http = engine.AddService<net::HttpClient>(net::HttpClientDef{.repeatable = repeatable});
  engine.AddService<net::ClientApi>(http,
                                    net::ClientApiDef{.baseUrl = url, .titleId = TitleId(options)});
  return online;
}

}  // namespace qm::app
