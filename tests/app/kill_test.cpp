// Kill -9 while saving: the settings file is always a whole old version or a whole new one,
// never lost or half-written. Real processes, real SIGKILL at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

pid_t Start(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
    if (FILE* f = std::freopen("/dev/null", "w", stderr)) (void)f;
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Kills after `delay`; true when the process was still running (the kill hit it).
bool KillAfter(pid_t pid, std::chrono::microseconds delay) {
  std::this_thread::sleep_for(delay);
  const bool running = ::kill(pid, SIGKILL) == 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return running && WIFSIGNALED(status);
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qm-kill-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::mt19937 random_{20261224};
};

// A process that saves without pause, killed 300 times: every file it leaves reads whole, as
// the version it last completed or the one after, and no version is ever lost.
TEST_F(KillTest, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  const fs::path file = dir_ / "settings.json";
  int last = 0;
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const pid_t pid = Start({SETTINGS_SAVER_EXE, file.string()});
    hits += KillAfter(
        pid, std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 30000)(random_)));
    if (!fs::exists(file)) {
      ASSERT_EQ(last, 0) << "the file was lost after version " << last;
      continue;
    }
    qm::Log::Clear();
    qm::SettingsStore store(file);
    ASSERT_EQ(qm::Log::Count(qm::LogLevel::Warning), 0u)
        << "kill " << i << " left a file that does not parse";
    const int version = store.GetInt("version", 0);
    const std::string pad = store.GetString("pad");
    ASSERT_GE(version, last) << "kill " << i << " lost versions";
    ASSERT_EQ(pad, std::string(static_cast<size_t>(1000 + version % 977), 'a' + version % 26))
        << "kill " << i << " left a mix of two versions";
    last = version;
  }
  EXPECT_EQ(hits, 300);  // every kill met a running saver
  EXPECT_GT(last, 30);   // which saved between kills
  // A kill between a save's temporary file and its rename leaves that file beside the settings,
  // never in their place: the kills did meet saves half-way.
  int halfDone = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    if (name == "settings.json") continue;
    EXPECT_EQ(name.rfind("settings.json.tmp-", 0), 0u) << name;
    ++halfDone;
  }
  EXPECT_GT(halfDone, 0);
  std::printf("%d kills, %d versions saved, %d kills during a save\n", hits, last, halfDone);
}

// The game itself, killed at random moments of autoplay runs whose game overs save the
// highscore: its settings always read whole, and the stored highscore never goes back.
TEST_F(KillTest, TheGameKilledDuringItsRunsKeepsItsHighscore) {
  const fs::path data = dir_ / "data";
  // One whole minute first, whose run ends in a game over: there is a highscore to keep,
  // however slowly the machine runs the killed ones.
  {
    const pid_t pid = Start({QM_GAME_EXE, "--headless", "--autoplay", "--scene", "Game", "--frames",
                             "3600", "--seed", "1", "--data-dir", data.string()});
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int best = qm::SettingsStore(data / "settings.json").GetInt("highscore", 0);
  ASSERT_GT(best, 0) << "the first minute reached no game over";
  for (int i = 0; i < 30; ++i) {
    const pid_t pid =
        Start({QM_GAME_EXE, "--headless", "--autoplay", "--scene", "Game", "--frames", "100000",
               "--seed", std::to_string(1 + i % 4), "--data-dir", data.string()});
    (void)KillAfter(
        pid, std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 1500)(random_)));
    const fs::path file = data / "settings.json";
    if (!fs::exists(file)) continue;  // killed before its first save
    qm::Log::Clear();
    qm::SettingsStore store(file);
    ASSERT_EQ(qm::Log::Count(qm::LogLevel::Warning), 0u) << "kill " << i;
    const int highscore = store.GetInt("highscore", 0);
    ASSERT_GE(highscore, best) << "kill " << i;
    best = highscore;
  }
}

}  // namespace
