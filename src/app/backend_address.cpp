// Which back-end the game plays on, from the options or the build's defaults: one rule for the
// desktop and the browser builds.
#include <string>

#include "app/online.h"
#include "app/options.h"

namespace qm::app {

std::string TitleId(const Options& options) {
  return options.titleId.empty() ? std::string(QM_DEFAULT_TITLE_ID) : options.titleId;
}

std::string RemoteBackendUrl(const Options& options) {
  if (!options.backendUrl.empty()) return options.backendUrl;
  if (!options.titleId.empty()) return "https://" + options.titleId + ".playfabapi.com";
  if (*QM_DEFAULT_BACKEND_URL) return QM_DEFAULT_BACKEND_URL;
  if (*QM_DEFAULT_TITLE_ID)
    return std::string("https://") + QM_DEFAULT_TITLE_ID + ".playfabapi.com";
  return {};
}

}  // namespace qm::app
