/*
 * Builds the summary's JSON line and reads memory figures from the system. Each Add encodes its
 * value to JSON text at once, and Line joins the stored pairs in the order they were added, so
 * only keys are quoted there.
 */
#include "app/summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::app {

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

int64_t ProcessStatusKb(const char* field) {
  char buf[4096];
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t used = 0;
  // A read may return only part of the text, so it repeats until the end, an error or a full
  // buffer, keeping one byte for the terminator.
  while (used < sizeof buf - 1) {
    const ssize_t n = ::read(fd, buf + used, sizeof buf - 1 - used);
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  buf[used] = '\0';
  const size_t len = std::strlen(field);
  for (const char* line = buf; line && *line; line = std::strchr(line, '\n')) {
    if (*line == '\n') ++line;
    // The colon check stops a name from matching a longer one; atoll skips the blanks and stops
    // before "kB".
    if (std::strncmp(line, field, len) == 0 && line[len] == ':') return std::atoll(line + len + 1);
  }
  return 0;
}

void Summary::Add(std::string key, const std::string& text) {
  fields_.emplace_back(std::move(key), JsonQuote(text));
}

void Summary::Add(std::string key, int64_t number) {
  fields_.emplace_back(std::move(key), std::to_string(number));
}

void Summary::Add(std::string key, double number) {
  // JSON has no way to write NaN or infinity.
  if (!std::isfinite(number)) number = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", number);
  fields_.emplace_back(std::move(key), buf);
}

void Summary::Add(std::string key, const std::map<std::string, int>& counts) {
  std::string v = "{";
  for (const auto& [name, n] : counts) {
    if (v.size() > 1) v += ",";
    v += JsonQuote(name) + ":" + std::to_string(n);
  }
  fields_.emplace_back(std::move(key), v + "}");
}

std::string Summary::Line() const {
  std::string line = "{";
  for (const auto& [key, value] : fields_) {
    if (line.size() > 1) line += ",";
    line += JsonQuote(key) + ":" + value;
  }
  return line + "}";
}

}  // namespace qm::app
