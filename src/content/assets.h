// Where the built assets (atlas, sprite table, sounds, stages) are found at run time:
// $QM_ASSET_DIR when set, else the build's assets folder.
#pragma once

#include <filesystem>

namespace qm::content {

std::filesystem::path AssetDir();

}  // namespace qm::content
