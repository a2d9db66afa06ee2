// The one JSON line `--summary` prints at exit: ordered fields, numbers, strings, and objects
// of counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qm::app {

class Summary {
 public:
  void Add(std::string key, const std::string& text);
  void Add(std::string key, const char* text) { Add(std::move(key), std::string(text)); }
  void Add(std::string key, int64_t number);
  void Add(std::string key, double number);
  void Add(std::string key, const std::map<std::string, int>& counts);
  std::string Line() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;  // key, encoded value
};

std::string JsonQuote(const std::string& text);

// A "kB" figure of /proc/self/status ("VmRSS", "VmHWM"), or 0 where there is none. Reads with
// plain system calls into a stack buffer: it allocates nothing, so a run may sample it.
int64_t ProcessStatusKb(const char* field);

}  // namespace qm::app
