/*
 * Keeps one random identifier per data folder. A saved id is read back and checked; when there is
 * none to use, a new one is drawn, written and returned. A new id is handed out only after it has
 * reached the disk, so the next start finds the same one.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/device/device.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr size_t kIdBytes = 16;  // 128 bits
constexpr char kFileName[] = "device-id";

// Accepts exactly what RandomHex makes: 32 digits, lower case only, so an id with "A" in it is
// malformed.
bool WellFormed(const std::string& id) {
  if (id.size() != kIdBytes * 2) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool RandomHex(std::string& out) {
  std::array<unsigned char, kIdBytes> bytes{};
  // The system's random source (the kernel's; in the browser its crypto.getRandomValues), at
  // most 256 bytes a call.
  static_assert(kIdBytes <= 256);
  if (::getentropy(bytes.data(), bytes.size()) != 0) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  out.clear();
  for (const unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return true;
}

// Written to a private temporary file, flushed and renamed into place.
bool WritePrivate(const fs::path& path, const std::string& text, std::string* error) {
  const fs::path temp = path.string() + ".tmp";
  ::unlink(temp.c_str());
  // O_EXCL insists on a new file, so the mode 0600 applies from its creation and nothing existing
  // is written into.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  const std::string line = text + "\n";
  // A short write counts as failure. The flush comes before the rename, so that the final name
  // does not point at contents still unwritten after a crash.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot write " + path.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string LoadOrCreateDeviceId(const std::string& dataDir, std::string* error) {
  const fs::path path = fs::path(dataDir) / kFileName;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    std::ifstream in(path);
    std::string id;
    std::getline(in, id);
    std::string rest;
    // Looks for another word after the first line; trailing blanks and line ends are allowed.
    const bool onlyOneLine = !(in >> rest);
    if (in.bad() == false && onlyOneLine && WellFormed(id)) {
      // Nobody else may read it, also when an older copy was made more open.
      ::chmod(path.c_str(), 0600);
      return id;
    }
    const fs::path aside = path.string() + ".bad";
    fs::rename(path, aside, ec);
    Log::Write(LogLevel::Warning, "device",
               "The device id in " + path.string() + " is malformed; kept as " + aside.string() +
                   " and a new one made (the back-end account starts anew)");
  }
  std::string id;
  if (!RandomHex(id)) {
    if (error) *error = std::string("no random numbers for the device id: ") + std::strerror(errno);
    return {};
  }
  if (!WritePrivate(path, id, error)) return {};
  return id;
}

}  // namespace qm
