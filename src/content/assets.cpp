/*
 * Picks the assets folder from three places in order; only the installed one is checked for its
 * sprites.json.
 */
#include "content/assets.h"

#include <cstdlib>
#include <system_error>

#include "platform/device/device.h"

namespace qm::content {

std::filesystem::path InstalledAssetDir(const std::filesystem::path& binDir) {
  if (binDir.empty()) return {};
  // With an error code the file check returns false on failure instead of throwing, and the search
  // goes on.
  std::error_code ec;
  const std::filesystem::path dir = binDir.parent_path() / "share" / "quillmoor" / "assets";
  return std::filesystem::is_regular_file(dir / "sprites.json", ec) ? dir : std::filesystem::path{};
}

std::filesystem::path AssetDir() {
  if (auto installed = InstalledAssetDir(ProgramDir()); !installed.empty()) return installed;
  if (const char* env = std::getenv("QM_ASSET_DIR"); env && *env) return env;
  return QM_ASSET_DIR_DEFAULT;
}

}  // namespace qm::content
