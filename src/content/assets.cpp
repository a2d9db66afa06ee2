#include "content/assets.h"

#include <cstdlib>

namespace qm::content {

std::filesystem::path AssetDir() {
  if (const char* env = std::getenv("QM_ASSET_DIR"); env && *env) return env;
  return QM_ASSET_DIR_DEFAULT;
}

}  // namespace qm::content
