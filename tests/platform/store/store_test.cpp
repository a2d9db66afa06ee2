#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qm-store-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Log::Clear();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "settings.json"; }
  fs::path dir_;
};

TEST_F(SettingsStoreTest, ValuesSurviveASaveAndKeepTheirTypes) {
  {
    SettingsStore s(file());
    EXPECT_EQ(s.GetInt("UELA", 0), 0);
    EXPECT_FLOAT_EQ(s.GetFloat("SwipeSensitivity", 0.25f), 0.25f);
    s.SetInt("highscore", 1200);
    s.SetFloat("MasterVolume", -6.0f);
    s.SetString("ShellColor", "E64D17");
    ASSERT_TRUE(s.Save());
  }
  SettingsStore s(file());
  EXPECT_EQ(s.GetInt("highscore"), 1200);
  EXPECT_FLOAT_EQ(s.GetFloat("MasterVolume", 0), -6.0f);
  EXPECT_EQ(s.GetString("ShellColor"), "E64D17");
  // A key of another type reads as absent, like a missing key.
  EXPECT_EQ(s.GetInt("MasterVolume", 7), 7);
  EXPECT_EQ(s.GetString("highscore", "x"), "x");
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideWithAWarningAndDefaultsAreUsed) {
  { std::ofstream(file()) << "{\"version\":1,\"values\":{\"highscore\":{\"int\":12"; }
  SettingsStore s(file());
  EXPECT_EQ(s.GetInt("highscore", -1), -1);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);
  EXPECT_FALSE(fs::exists(file()));
  int asideFiles = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().filename().string().starts_with("settings.json.corrupt-")) ++asideFiles;
  }
  EXPECT_EQ(asideFiles, 1);
  s.SetInt("highscore", 5);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(SettingsStore(file()).GetInt("highscore"), 5);
}

TEST_F(SettingsStoreTest, AKilledWriterLeavesTheOldFileOrTheNewOneNeverAMix) {
  {
    SettingsStore s(file());
    s.SetInt("round", 0);
    ASSERT_TRUE(s.Save());
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SettingsStore s(file());
      std::string big(4096, 'q');  // a larger file makes a torn write likelier
      for (int i = 1;; ++i) {
        s.SetInt("round", i);
        s.SetString("padding", big);
        if (!s.Save()) ::_exit(3);
      }
    }
    ::usleep(20000 + attempt * 7000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    Log::Clear();
    SettingsStore s(file());
    EXPECT_EQ(Log::Count(LogLevel::Warning), 0u) << "attempt " << attempt;
    EXPECT_GE(s.GetInt("round", -1), 0);
  }
}

TEST_F(SettingsStoreTest, TwoStoresOnOneFolderNeverCorruptIt) {
  SettingsStore a(file()), b(file());
  for (int i = 0; i < 50; ++i) {
    a.SetInt("a", i);
    b.SetInt("b", i);
    ASSERT_TRUE(a.Save());
    ASSERT_TRUE(b.Save());
  }
  SettingsStore c(file());
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
  EXPECT_EQ(c.GetInt("b", -1), 49);  // the last writer wins, whole
}

}  // namespace
}  // namespace qm
