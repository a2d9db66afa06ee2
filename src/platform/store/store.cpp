#include "platform/store/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/core/log.h"
#include "platform/store/detail/persist.h"

namespace qm {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A stored integer beyond an int (a highscore of 2^31) keeps its sign and saturates.
int SaturatedInt(const Json& value, const std::string& key) {
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  constexpr int64_t kMin = std::numeric_limits<int>::min();
  int64_t v = 0;
  if (value.is_number_unsigned()) {
    v = static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), kMax + 1));
  } else {
    v = value.get<int64_t>();
  }
  if (v > kMax || v < kMin) {
    Log::Write(LogLevel::Warning, "store",
               "Settings key \"" + key + "\": " + value.dump() + " does not fit an int; kept as " +
                   std::to_string(std::clamp(v, kMin, kMax)));
  }
  return static_cast<int>(std::clamp(v, kMin, kMax));
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) { Load(); }

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  return defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
  values_.insert_or_assign(std::string(key), Value{value});
  dirty_ = true;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    Log::Error("store", "Refusing to store a non-finite value under " + std::string(key));
    return;
  }
  values_.insert_or_assign(std::string(key), Value{value});
  dirty_ = true;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value{std::string(value)});
  dirty_ = true;
}

bool SettingsStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void SettingsStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

namespace {

using StoredValue = std::variant<int, float, std::string>;

// Writes `bytes` to a new file beside `file`, named by the time and, when that name is taken,
// a counter: an earlier file set aside is never overwritten. The path, or empty on failure
// (with the reason in `error`).
fs::path KeepAside(const fs::path& file, const std::string& bytes, std::string& error) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  constexpr int kMaxNames = 1000;
  for (int n = 0; n < kMaxNames; ++n) {
    fs::path aside = file;
    aside += ".corrupt-" + std::to_string(stamp) + (n > 0 ? "-" + std::to_string(n) : "");
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = std::strerror(errno);
      return {};
    }
    size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      if (ok) written += static_cast<size_t>(w);
    }
    ok = ok && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) return aside;
    error = std::strerror(writeErrno);
    ::unlink(aside.c_str());
    return {};
  }
  error = "every name is taken";
  return {};
}

// One entry's value: {"int": n}, {"float": finite x} or {"string": text}; anything else is
// malformed.
std::optional<StoredValue> EntryValue(const Json& entry, const std::string& key) {
  if (!entry.is_object()) return std::nullopt;
  if (entry.contains("int") && entry["int"].is_number_integer()) {
    return StoredValue{SaturatedInt(entry["int"], key)};
  }
  if (entry.contains("float") && entry["float"].is_number()) {
    // Checked as a double: a float cannot hold 1e300, and the conversion would be undefined.
    const double d = entry["float"].get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;
    return StoredValue{static_cast<float>(d)};
  }
  if (entry.contains("string") && entry["string"].is_string()) {
    return StoredValue{entry["string"].get<std::string>()};
  }
  return std::nullopt;
}

}  // namespace

// File format: {"version":1,"values":{"key":{"int":1} | {"float":0.25} | {"string":"E64D17"}}}
// The type is kept so a float that happens to be whole reads back as a float. A file that does
// not parse at all is set aside and the defaults are used; a file with some malformed entries
// keeps every well-formed one, and a copy of its bytes is set aside. If the copy cannot be
// made, the file is never overwritten by this store.
void SettingsStore::Load() {
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  std::string problem;
  std::string badKeys;
  std::map<std::string, Value, std::less<>> loaded;
  try {
    const Json doc = Json::parse(bytes);
    if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) {
      problem = "no \"values\" object";
    } else {
      if (!doc.contains("version") || doc["version"] != 1) {
        // Kept, not moved aside: a later game may add keys, and this one reads what it knows.
        Log::Write(LogLevel::Warning, "store",
                   "Settings file " + file_.string() + " has an unknown version (" +
                       (doc.contains("version") ? doc["version"].dump() : std::string("none")) +
                       "); reading the keys this version knows");
      }
      for (const auto& [key, entry] : doc["values"].items()) {
        std::optional<Value> value = EntryValue(entry, key);
        if (value) {
          loaded[key] = std::move(*value);
        } else {
          badKeys += (badKeys.empty() ? "\"" : ", \"") + key + "\"";
        }
      }
    }
  } catch (const Json::exception& e) {
    problem = e.what();
  }
  if (problem.empty() && badKeys.empty()) {
    values_ = std::move(loaded);
    return;
  }
  std::string error;
  const fs::path aside = KeepAside(file_, bytes, error);
  if (problem.empty()) {
    values_ = std::move(loaded);
    dirty_ = true;  // the next save writes the file without the bad entries
    if (aside.empty()) {
      keepFile_ = true;
      Log::Write(LogLevel::Warning, "store",
                 "Settings file " + file_.string() + ": dropped malformed entries " + badKeys +
                     "; a copy could not be set aside (" + error +
                     "), so the file will not be overwritten");
    } else {
      Log::Write(LogLevel::Warning, "store",
                 "Settings file " + file_.string() + ": dropped malformed entries " + badKeys +
                     "; the original is kept as " + aside.filename().string());
    }
    return;
  }
  if (aside.empty()) {
    keepFile_ = true;
    Log::Write(LogLevel::Warning, "store",
               "Settings file " + file_.string() + " does not parse (" + problem +
                   "); it could not be set aside (" + error +
                   "), so it will not be overwritten; using defaults");
    return;
  }
  fs::remove(file_, ec);
  Log::Warning("store", "Settings file " + file_.string() + " does not parse (" + problem +
                            "); moved to " + aside.filename().string() + " and using defaults");
}

bool SettingsStore::Save() {
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  if (keepFile_) {
    Log::Write(LogLevel::Error, "store",
               "Not saving " + file_.string() + ": its unreadable original was not set aside");
    return false;
  }
  Json values = Json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      values[key] = {{"int", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      values[key] = {{"float", *f}};
    } else {
      values[key] = {{"string", std::get<std::string>(value)}};
    }
  }
  const std::string text = Json{{"version", 1}, {"values", values}}.dump(2) + "\n";

  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // A name of our own: two games on one data folder never write into each other's temp file.
  fs::path temp = file_;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(saves_);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("store", "Cannot write " + temp.string() + ": " + std::strerror(errno));
    return false;
  }
  size_t written = 0;
  bool ok = true;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    written += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    Log::Error("store", "Saving " + file_.string() + " failed: " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dirFd = ::open(file_.parent_path().empty() ? "." : file_.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  detail::PersistDataFolder();
  dirty_ = false;
  ++saves_;
  return true;
}

}  // namespace qm
