// The settings store: integers, floats and strings by key, persisted in the data folder.
//
// Saving writes a temporary file beside the real one, flushes it to disk and renames it over
// the old file, so a crash or a kill leaves either the old file or the new one, never a mix.
// A file that does not parse is moved aside (".corrupt-<time>", with a counter when that name is
// taken) with a warning and the defaults are used; a file with some malformed entries keeps the
// well-formed ones and a copy of it is set aside the same way. When nothing can be set aside,
// the store never overwrites the file: the player loses settings, never the game.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/engine.h"

namespace qm {

// An engine service, so every component finds the one store of its engine.
class SettingsStore : public Service {
 public:
  // An in-memory store that never touches the disk (tests of other modules, benchmarks).
  SettingsStore() = default;
  // A store kept in `file`; reads it now.
  explicit SettingsStore(std::filesystem::path file);

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the store to its file; false (with an error in the log) when it could not.
  [[nodiscard]] bool Save();
  bool dirty() const { return dirty_; }
  const std::filesystem::path& file() const { return file_; }
  size_t saves() const { return saves_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool keepFile_ = false;  // the file could not be set aside: saving would lose it
  size_t saves_ = 0;
};

}  // namespace qm
