// The game's back-end in the browser: a page cannot run the local server, so the game plays on
// the back-end the page names (`?backend=` becomes --backend) or the build's default, and is
// offline without one, as the desktop game is when its back-end is down.
#include "app/online.h"
#include "platform/core/core.h"
#include "platform/device/device.h"
#include "platform/net/net.h"

namespace qm::app {

OnlineServices::OnlineServices() = default;
OnlineServices::~OnlineServices() = default;

std::unique_ptr<OnlineServices> AddOnlineServices(Engine& engine, Device& device,
                                                  const Options& options,
                                                  const std::filesystem::path& dataDir) {
  auto online = std::make_unique<OnlineServices>();
  online->backend = "none";
  const std::string url = RemoteBackendUrl(options);
  if (url.empty()) {
    Log::Info("app", "No back-end given to the page; the game plays offline");
    return online;
  }
  std::string error;
  const std::string id = LoadOrCreateDeviceId(dataDir.string(), &error);
  if (id.empty()) {
    Log::Warning("app", "No device id (" + error + "); the game stays offline");
    return online;
  }
  device.SetDeviceUniqueIdentifier(id);
  online->backend = url;
  const bool repeatable = options.headless && !options.realtime;
  auto& http = engine.AddService<net::HttpClient>(net::HttpClientDef{.repeatable = repeatable});
  engine.AddService<net::ClientApi>(http,
                                    net::ClientApiDef{.baseUrl = url, .titleId = TitleId(options)});
  return online;
}

}  // namespace qm::app
