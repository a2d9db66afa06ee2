// The settings store reader with the profile's range checks: any file is read, or moved aside
// with a warning, and every number the profile reads afterwards lies in its range.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "profile/setting_ranges.h"

namespace {

std::filesystem::path gDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::Log::SetEchoLevel(qm::LogLevel::Error);
  // A folder of this process's own; tmpfs where there is one, so fsync costs nothing.
  const std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  gDir = base / ("qm-fuzz-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(gDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(gDir, ec))
    std::filesystem::remove(e.path(), ec);
  const std::filesystem::path file = gDir / "settings.json";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  qm::Log::Clear();
  qm::SettingsStore store(file);
  qm::ClampStoredSettings(store);
  for (const qm::SettingRange& r : qm::SettingRanges()) {
    if (r.isFloat) {
      const float v = store.GetFloat(r.key, static_cast<float>(r.low));
      if (!(v >= static_cast<float>(r.low) && v <= static_cast<float>(r.high))) __builtin_trap();
    } else {
      const int v = store.GetInt(r.key, static_cast<int>(r.low));
      if (v < static_cast<int>(r.low) || v > static_cast<int>(r.high)) __builtin_trap();
    }
  }
  // What was read is written and read back to the same values.
  if (!store.Save()) __builtin_trap();
  qm::SettingsStore again(file);
  for (const qm::SettingRange& r : qm::SettingRanges()) {
    if (store.HasKey(r.key) != again.HasKey(r.key)) __builtin_trap();
    if (store.GetFloat(r.key, -1) != again.GetFloat(r.key, -1) ||
        store.GetInt(r.key, -1) != again.GetInt(r.key, -1))
      __builtin_trap();
  }
  return 0;
}
