// The range every stored number of the game must lie in. A settings file edited by hand, or
// written by a damaged build, can hold anything: a volume of 1e30 dB clips every sample, a
// swipe sensitivity of 0 turns every touch into a swipe. The profile clamps such values once,
// when it reads the store, and says so in the log.
#pragma once

#include <span>

namespace qm {

class SettingsStore;

struct SettingRange {
  const char* key;
  bool isFloat;  // else an int
  double low;
  double high;
};

// Every stored number with a range, keyed as in the store (profile/store_keys.h).
std::span<const SettingRange> SettingRanges();

// Clamps every present value to its range, with a warning for each; returns how many changed.
int ClampStoredSettings(SettingsStore& store);

}  // namespace qm
