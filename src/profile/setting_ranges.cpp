#include "profile/setting_ranges.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "profile/store_keys.h"

namespace qm {
namespace {

// Decibels: the slider's bottom end is silence (-80 dB), and the game ships at 0 dB, its loudest.
constexpr double kQuietestDb = -80;
constexpr double kLoudestDb = 0;

constexpr SettingRange kRanges[] = {
    {keys::kMasterVolume, true, kQuietestDb, kLoudestDb},
    {keys::kSFXVolume, true, kQuietestDb, kLoudestDb},
    {keys::kMusicVolume, true, kQuietestDb, kLoudestDb},
    {keys::kInterfaceVolume, true, kQuietestDb, kLoudestDb},
    // A factor of the screen width; at 0 or below any touch that moves would be a swipe.
    {keys::kSwipeSensitivity, true, 0.01, 1},
    {keys::kShellSat, true, 0, 1},
    {keys::kShellVal, true, 0, 1},
    {keys::kBodySat, true, 0, 1},
    {keys::kBodyVal, true, 0, 1},
    {keys::kHighscore, false, 0, std::numeric_limits<int>::max()},
};

std::string Text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::span<const SettingRange> SettingRanges() { return kRanges; }

int ClampStoredSettings(SettingsStore& store) {
  int changed = 0;
  for (const SettingRange& r : kRanges) {
    if (!store.HasKey(r.key)) continue;
    std::string was;
    std::string now;
    if (r.isFloat) {
      // A key of another type reads as its default here and is left as it is.
      const float v = store.GetFloat(r.key, static_cast<float>(r.low));
      const float c = std::clamp(v, static_cast<float>(r.low), static_cast<float>(r.high));
      if (c == v) continue;
      store.SetFloat(r.key, c);
      was = Text(v);
      now = Text(c);
    } else {
      const int v = store.GetInt(r.key, static_cast<int>(r.low));
      const int c = std::clamp(v, static_cast<int>(r.low), static_cast<int>(r.high));
      if (c == v) continue;
      store.SetInt(r.key, c);
      was = std::to_string(v);
      now = std::to_string(c);
    }
    ++changed;
    Log::Write(LogLevel::Warning, "profile",
               std::string("Setting ") + r.key + " " + was + " is out of range; using " + now);
  }
  return changed;
}

}  // namespace qm
