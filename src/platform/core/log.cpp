/*
 * Keeps one process-wide log behind a single mutex: a write bumps a per-level count, stores the
 * line in a bounded queue and may echo it to stderr, and readers take the same lock. The mutex is
 * not recursive, so code holding it must not call another Log method.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace qm {
namespace {

constexpr size_t kMaxRecords = 4096;

struct LogState {
  std::mutex mutex;
  std::deque<LogRecord> records;
  // Indexed by the level's integer value, so a new LogLevel needs a larger array.
  size_t counts[3] = {0, 0, 0};
  LogLevel echoLevel = LogLevel::Warning;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.counts[static_cast<int>(level)]++;
  // The oldest line goes first, but counts is left alone: after 5000 writes the counts total 5000
  // while 4096 records remain.
  if (s.records.size() >= kMaxRecords) s.records.pop_front();
  s.records.push_back({level, std::string(tag), std::string(message)});
  if (level >= s.echoLevel) {
    if (tag.empty()) {
      std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                   message.data());
    } else {
      std::fprintf(stderr, "[%s] %.*s: %.*s\n", LevelName(level), static_cast<int>(tag.size()),
                   tag.data(), static_cast<int>(message.size()), message.data());
    }
  }
}

void Log::SetEchoLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().echoLevel = level;
}

std::vector<LogRecord> Log::Records() {
  std::lock_guard lock(State().mutex);
  // Copied while the lock is held, so later writes cannot disturb the caller's vector.
  return {State().records.begin(), State().records.end()};
}

bool Log::Contains(LogLevel level, std::string_view message) {
  std::lock_guard lock(State().mutex);
  for (const LogRecord& r : State().records) {
    if (r.level == level && r.message == message) return true;
  }
  return false;
}

size_t Log::Count(LogLevel level) {
  std::lock_guard lock(State().mutex);
  return State().counts[static_cast<int>(level)];
}

void Log::Clear() {
  std::lock_guard lock(State().mutex);
  State().records.clear();
  for (size_t& c : State().counts) c = 0;
}

}  // namespace qm
