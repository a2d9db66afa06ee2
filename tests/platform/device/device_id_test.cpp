/*
 * Checks the stored device id and the lock on a data folder, using real files in temporary
 * folders. The first load makes an id and writes it, and later loads of that folder return the
 * same one. A file that does not hold exactly a valid id is moved aside and replaced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/core/log.h"
#include "platform/device/device.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::random_device random;
    path = fs::temp_directory_path() / ("qm_device_id_" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

TEST(DeviceId, IsMadeOnceKeptPrivateAndReadBack) {
  Folder dir;
  std::string error;
  const std::string id = LoadOrCreateDeviceId(dir.path.string(), &error);
  ASSERT_EQ(id.size(), 32u) << error;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "device-id").c_str(), &st), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(LoadOrCreateDeviceId(dir.path.string()), id);
  // Another folder is another device.
  Folder other;
  EXPECT_NE(LoadOrCreateDeviceId(other.path.string()), id);
}

TEST(DeviceId, AMalformedFileIsSetAsideAndANewIdMade) {
  // In turn: empty, not hex, upper-case digits, a valid id with a further line, and half the
  // length.
  const char* cases[] = {"", "not an id", "0123456789abcdef0123456789ABCDEF",
                         "0123456789abcdef0123456789abcdef\nextra", "0123456789abcdef"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    Folder dir;
    { std::ofstream(dir.path / "device-id") << text; }
    Log::Clear();
    const std::string id = LoadOrCreateDeviceId(dir.path.string());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(fs::exists(dir.path / "device-id.bad"));
    EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);
    // The warning names the files, never an id.
    for (const LogRecord& r : Log::Records()) EXPECT_EQ(r.message.find(id), std::string::npos);
    EXPECT_EQ(LoadOrCreateDeviceId(dir.path.string()), id);
  }
}

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  Folder dir;
  std::string error;
  auto first = DataFolderLock::Acquire(dir.path.string(), &error);
  ASSERT_TRUE(first) << error;
  // Both holders are in one process, so a lock owned per process, such as a POSIX fcntl lock,
  // would not refuse this.
  EXPECT_FALSE(DataFolderLock::Acquire(dir.path.string(), &error));
  EXPECT_NE(error.find("another game"), std::string::npos) << error;
  first.reset();
  EXPECT_TRUE(DataFolderLock::Acquire(dir.path.string()));
}

}  // namespace
}  // namespace qm
