// The one logger: a level, a subsystem tag and fixed wording. Lines go to stderr and to an
// in-memory record that tests and the run summary read. The log is process-wide, like stderr,
// and safe to call from the back-end's worker threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string tag;
  std::string message;
};

class Log {
 public:
  // tag: the subsystem ("ui", "physics", "backend" …), so a line says where it comes from.
  static void Info(std::string_view tag, std::string_view message) {
    Write(LogLevel::Info, tag, message);
  }
  static void Warning(std::string_view tag, std::string_view message) {
    Write(LogLevel::Warning, tag, message);
  }
  static void Error(std::string_view tag, std::string_view message) {
    Write(LogLevel::Error, tag, message);
  }
  static void Write(LogLevel level, std::string_view tag, std::string_view message);

  // Lines below this level are kept in the record but not echoed to stderr.
  // Information is quiet by default.
  static void SetEchoLevel(LogLevel level);

  // The record keeps the most recent lines (bounded) and exact counts of every level.
  static std::vector<LogRecord> Records();
  static bool Contains(LogLevel level, std::string_view message);
  static size_t Count(LogLevel level);
  static void Clear();
};

}  // namespace qm
