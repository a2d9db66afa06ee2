// Booleans in the settings store, kept as the integers 1 and 0.
#pragma once

#include <string_view>

#include "platform/store/store.h"

namespace qm {

class SettingsStoreExtra {
 public:
  static void SetBool(SettingsStore& store, std::string_view key, bool value) {
    store.SetInt(key, value ? 1 : 0);
  }
  static bool GetBool(const SettingsStore& store, std::string_view key, bool defaultValue) {
    return store.GetInt(key, defaultValue ? 1 : 0) != 0;
  }
  static bool GetBool(const SettingsStore& store, std::string_view key) {
    return GetBool(store, key, false);
  }
};

}  // namespace qm
