/*
 * Holds one process's claim on a data folder through flock on a file in it; Acquire hands the open
 * descriptor to the object, whose destructor closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/device/device.h"

namespace qm {

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::string& dataDir,
                                                        std::string* error) {
  const std::string path = (std::filesystem::path(dataDir) / "quillmoor.lock").string();
  // Close-on-exec matters because an inherited descriptor would keep the lock held in a child
  // process after this one closed its own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error) {
      *error = errno == EWOULDBLOCK ? "another game is using the data folder " + dataDir
                                    : "cannot lock " + path + ": " + std::strerror(errno);
    }
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace qm
