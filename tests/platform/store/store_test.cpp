/*
 * Exercises SettingsStore against real files, with a fresh folder and an empty log for each test.
 * A test writes a good or damaged settings file, opens a store on it, and then checks the values
 * read, the warnings logged and the copies set aside. Persistence is checked by opening another
 * store on the same path after Save. The later tests put the file at risk: a size limit that
 * blocks the copy, a writer process killed while saving, and two stores saving in turn.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The process id and test name keep runs side by side out of each other's folder. The folder is
  // removed first in case an earlier run with the same id left one behind, and the log is cleared
  // because the tests count its records from zero.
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
  // The directory iterator gives no fixed order, so a caller that expects several files has to
  // sort what it compares.
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().starts_with("settings.json.corrupt-")) {
        out.push_back(entry.path());
      }
    }
    return out;
  }
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
  // empty string.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir_;
};

// The first store is gone before the second opens, so the values checked at the end can only have
// come from the file.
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

// The text breaks off inside the number. The 12 already written is not salvaged: the read gives
// the caller's default of -1.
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
  // The bad file has left its name free, so saving writes a new one that the next store reads
  // normally.
  s.SetInt("highscore", 5);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(SettingsStore(file()).GetInt("highscore"), 5);
}

// One malformed entry costs only itself: the rest is kept, one warning names it, and the file's
// bytes are kept aside as they were.
TEST_F(SettingsStoreTest, MalformedEntriesAreDroppedAloneAndTheOriginalIsKeptAside) {
  // Two sound entries and two bad ones: a type tag of bool, and a float whose value is a string.
  const std::string original =
      "{\"version\":1,\"values\":{\"highscore\":{\"int\":500},\"Vibration\":{\"bool\":true},"
      "\"ShellColor\":{\"string\":\"E64D17\"},\"SwipeSensitivity\":{\"float\":\"x\"}}}";
  { std::ofstream(file()) << original; }
  SettingsStore s(file());
  EXPECT_EQ(s.GetInt("highscore", -1), 500);
  EXPECT_EQ(s.GetString("ShellColor"), "E64D17");
  EXPECT_FALSE(s.HasKey("Vibration"));
  EXPECT_FALSE(s.HasKey("SwipeSensitivity"));
  // One warning in total, not one for each entry, so both names must appear in the same message.
  ASSERT_EQ(Log::Count(LogLevel::Warning), 1u);
  const std::string warning = Log::Records().back().message;
  EXPECT_NE(warning.find("\"Vibration\""), std::string::npos) << warning;
  EXPECT_NE(warning.find("\"SwipeSensitivity\""), std::string::npos) << warning;
  const std::vector<fs::path> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Read(aside[0]), original);
  // Nothing was set, yet the store is dirty: what it holds no longer matches the file, and Save
  // has to write the repaired values.
  EXPECT_TRUE(s.dirty());
  ASSERT_TRUE(s.Save());
  SettingsStore again(file());
  EXPECT_EQ(again.GetInt("highscore", -1), 500);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);  // the saved file is clean
}

// Three faulty files follow each other at once under the same name. If two copies got the same
// suffix, one would replace the other and fewer than three texts would remain.
TEST_F(SettingsStoreTest, EveryFileSetAsideKeepsItsOwnName) {
  const std::string bad[] = {"{not json", "{\"values\":{\"a\":{\"bool\":1}}}", "[1,2"};
  for (const std::string& text : bad) {
    { std::ofstream(file()) << text; }
    SettingsStore s(file());
  }
  std::vector<std::string> kept;
  for (const fs::path& p : AsideFiles()) kept.push_back(Read(p));
  // Both lists are sorted, since the order in which the folder is read is unspecified.
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> expected(std::begin(bad), std::end(bad));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

// With no room to keep a copy, the log says so and the store never writes over the file.
TEST_F(SettingsStoreTest, AFileThatCannotBeSetAsideIsNeverOverwritten) {
  // The entry x is malformed, so the store wants a copy aside, while highscore is sound and must
  // still be readable.
  const std::string original = "{\"version\":1,\"values\":{\"highscore\":{\"int\":500},\"x\":7}}";
  { std::ofstream(file()) << original; }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the store can handle.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  rlimit tiny = saved;
  tiny.rlim_cur = 1;  // bytes: a copy cannot be written
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // The limit covers only this constructor and is lifted before Save is tried. The refusal below
  // is thus the store's own decision, not a failed write.
  SettingsStore s(file());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(s.GetInt("highscore", -1), 500);
  ASSERT_EQ(Log::Count(LogLevel::Warning), 1u);
  EXPECT_NE(Log::Records().back().message.find("could not be set aside"), std::string::npos);
  EXPECT_TRUE(AsideFiles().empty());
  s.SetInt("highscore", 900);
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(Log::Count(LogLevel::Error), 1u);
  EXPECT_EQ(Read(file()), original);
}

TEST_F(SettingsStoreTest, AKilledWriterLeavesTheOldFileOrTheNewOneNeverAMix) {
  {
    // A complete file with round 0 exists before any writer starts, so every later read must find
    // at least 0, and -1 would mean the value was lost.
    SettingsStore s(file());
    s.SetInt("round", 0);
    ASSERT_TRUE(s.Save());
  }
  // The kills come after 20, 27, 34, 41 and 48 milliseconds, to catch the writer at different
  // points of its loop.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves until it is killed. If a save fails it leaves through _exit, which skips the
    // exit handlers and stream flushing inherited from the test process.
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
    // Waiting for the child makes sure the writer is gone before the file is opened again.
    int status = 0;
    ::waitpid(child, &status, 0);
    Log::Clear();
    SettingsStore s(file());
    // A torn file would be reported as damaged, so no warning means that a whole file was read.
    EXPECT_EQ(Log::Count(LogLevel::Warning), 0u) << "attempt " << attempt;
    EXPECT_GE(s.GetInt("round", -1), 0);
  }
}

// The stores save in turn, each with its own key. b saves last with i = 49, so that is the value
// the file must hold.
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
