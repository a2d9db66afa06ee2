// Where the built assets (atlas, sprite table, sounds, stages) are found at run time: beside the
// program as installed (<prefix>/bin/quillmoor finds <prefix>/share/quillmoor/assets), else
// $QM_ASSET_DIR when set, else the build's assets folder.
#pragma once

#include <filesystem>

namespace qm::content {

std::filesystem::path AssetDir();

// The installed layout's assets folder for a program in binDir ("" when there is none).
std::filesystem::path InstalledAssetDir(const std::filesystem::path& binDir);

}  // namespace qm::content
