// Runs the real program, as a player or a script would.
#include "tests/support/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/core/core.h"

namespace {

namespace fs = std::filesystem;
using Result = qm::test::ProgramResult;
using qm::test::Field;
using qm::test::LastLine;
using qm::test::RunCommand;
using qm::test::RunGame;

// Only what the program writes to stderr, and how it exits.
Result RunGameErrors(const std::string& env, const std::string& args) {
  return RunCommand("(" + env + " " + std::string(QM_GAME_EXE) + " " + args +
                    " 2>&1 >/dev/null; exit $?)");
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qm-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string DataDir(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Program, SeededHeadlessRunsRepeatAndReportTheirFigures) {
  const Result a = RunGame("--headless --frames 600 --seed 7 --summary --data-dir " + DataDir("a"));
  const Result b = RunGame("--headless --frames 600 --seed 7 --summary --data-dir " + DataDir("b"));
  ASSERT_EQ(a.exitCode, 0);
  ASSERT_EQ(b.exitCode, 0);
  const std::string line = LastLine(a.out);
  // Resident memory varies from process to process; every other figure repeats.
  const std::regex memory(",\"peakRssKb\":[0-9]+,\"rssKbByMinute\":\\{[^}]*\\}");
  EXPECT_EQ(std::regex_replace(line, memory, ""), std::regex_replace(LastLine(b.out), memory, ""));
  EXPECT_EQ(Field(line, "frames"), "600") << line;
  EXPECT_EQ(Field(line, "gameTime"), "10") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "allocationsPerFrame"), "0") << line;
  for (const char* key : {"scene", "warnings", "sceneLoads", "sceneLoadsByName"}) {
    EXPECT_FALSE(Field(line, key).empty()) << key << " in " << line;
  }
}

// The README's loop: the licence accepted, two runs, the main menu; a second start on the same
// folder goes past the licence.
TEST_F(Program, TheLoopAcceptsTheLicenceOnceAndTheNextStartSkipsIt) {
  const std::string folder = " --summary --data-dir " + DataDir("loop");
  const Result loop = RunGame("--headless --input " + std::string(QM_SOURCE_DIR) +
                              "/assets/input/loop.json --frames 3200" + folder);
  ASSERT_EQ(loop.exitCode, 0);
  const std::string line = LastLine(loop.out);
  EXPECT_EQ(Field(line, "scene"), "\"MainMenu\"") << line;
  EXPECT_EQ(Field(line, "sceneLoadsByName"), R"({"EULA":1,"Game":2,"MainMenu":2,"Start":1})")
      << line;
  EXPECT_EQ(Field(line, "uela"), "1") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  const std::string again = LastLine(RunGame("--headless --frames 120" + folder).out);
  EXPECT_EQ(Field(again, "sceneLoadsByName"), R"({"MainMenu":1,"Start":1})") << again;
  EXPECT_EQ(Field(again, "uela"), "1") << again;
}

TEST_F(Program, BadOptionOrUnknownSceneExitsWithTwo) {
  EXPECT_EQ(RunGame("--frames banana").exitCode, 2);
  EXPECT_EQ(RunGame("--headless --scene Nowhere --data-dir " + DataDir("c")).exitCode, 2);
  EXPECT_EQ(RunGame("--help").exitCode, 0);
}

TEST_F(Program, HelpNamesEverySceneThatExistsAndNoOther) {
  const Result help = RunGame("--help");
  ASSERT_EQ(help.exitCode, 0);
  const size_t at = help.out.find("--scene NAME");
  ASSERT_NE(at, std::string::npos) << help.out;
  const size_t open = help.out.find('(', at), close = help.out.find(')', at);
  std::string listed = help.out.substr(open + 1, close - open - 1) + ", ";
  qm::Engine probe;
  qm::content::RegisterScenes(probe);
  int named = 0;
  for (size_t comma; (comma = listed.find(", ")) != std::string::npos; listed.erase(0, comma + 2)) {
    EXPECT_TRUE(probe.HasScene(listed.substr(0, comma))) << listed.substr(0, comma);
    ++named;
  }
  int registered = 0;
  for (const char* name : {"Start", "EULA", "MainMenu", "Game", "Tutorial", "ArtSheet", "Demo"}) {
    registered += probe.HasScene(name) ? 1 : 0;
  }
  EXPECT_EQ(named, registered);
}

TEST_F(Program, ABadInputFileGetsOneLineOnStderr) {
  const fs::path bad = dir_ / "bad.json";
  fs::create_directories(dir_);
  std::ofstream(bad) << "[{\"frame\": -1}]";
  for (const std::string& file : {bad.string(), (dir_ / "missing.json").string()}) {
    SCOPED_TRACE(file);
    const Result r =
        RunGameErrors("", "--headless --frames 5 --input " + file + " --data-dir " + DataDir("i"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.rfind("quillmoor: " + file, 0), 0u) << r.out;
  }
}

// A soak in small: the autoplay presses Restart after each game over, and the summary reports
// the runs and the memory they held.
TEST_F(Program, AutoplayPlaysRunAfterRunAndReportsThem) {
  const Result r = RunGame(
      "--headless --autoplay --scene Game --frames 18000 --seed 3 --summary "
      "--data-dir " +
      DataDir("soak"));
  ASSERT_EQ(r.exitCode, 0);
  const std::string line = LastLine(r.out);
  const int runs = std::stoi(Field(line, "runs"));
  EXPECT_GE(runs, 2) << line;
  EXPECT_GE(std::stoi(Field(line, "sceneLoads")), runs + 1) << line;  // one load per restart
  EXPECT_GE(std::stod(Field(line, "bestScore")), std::stod(Field(line, "meanScore"))) << line;
  EXPECT_GT(std::stod(Field(line, "meanScore")), 0) << line;
  EXPECT_GT(std::stoi(Field(line, "peakRssKb")), 0) << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_NE(Field(line, "rssKbByMinute").find("\"5\":"), std::string::npos) << line;
}

// Faults of the program's surroundings: one clear line on stderr and exit 2, never a crash,
// a hang or a run whose settings could not be saved reported as a success.
TEST_F(Program, FaultsAroundTheProgramGiveOneClearLineAndExitTwo) {
  fs::create_directories(dir_ / "folder");
  std::ofstream(dir_ / "file") << "x";
  struct Case {
    std::string env;
    std::string args;
    std::string line;  // the start of the last line on stderr
  };
  const std::string data = " --data-dir " + DataDir("data");
  const Case cases[] = {
      {"", "--headless --frames 5 --data-dir " + (dir_ / "file").string(),
       "quillmoor: cannot create the data folder"},
      {"", "--headless --frames 5 --data-dir /proc/self",
       "quillmoor: the data folder /proc/self takes no files"},
      {"", "--headless --frames 5 --screenshot 3:/nonexistent/shot.png" + data,
       "quillmoor: cannot write the screenshot /nonexistent/shot.png: the folder"},
      {"", "--headless --frames 5 --screenshot 3:" + (dir_ / "folder").string() + data,
       "quillmoor: cannot write the screenshot"},
      {"", "--headless --frames 5 --screenshot 0:shot.png" + data, "quillmoor: --screenshot needs"},
      {"", "--headless --frames 5 --screenshot 6:shot.png" + data,
       "quillmoor: --screenshot 6:shot.png comes after the run's last frame (5)"},
      {"", "--headless --frames -1" + data, "quillmoor: --frames needs"},
      {"", "--headless --frame-time 1e-45" + data, "quillmoor: --frame-time needs"},
      {"", "--headless --frame-time nan" + data, "quillmoor: --frame-time needs"},
      {"", "--headless --window 0x0" + data, "quillmoor: --window needs"},
      {"", "--headless --window 100000x100000" + data, "quillmoor: --window needs"},
      {"QM_ASSET_DIR=/nonexistent", "--headless --frames 5" + data,
       "quillmoor: the game's art is missing"},
      {"QM_ASSET_DIR=" + (dir_ / "file").string(), "--headless --frames 5" + data,
       "quillmoor: the game's art is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + " " + c.args);
    const Result r = RunGameErrors(c.env, c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(LastLine(r.out).rfind(c.line, 0), 0u) << r.out;
  }
}

// The 16-bit stereo samples of a captured WAV file (empty when it is not one).
std::vector<int16_t> ReadCapture(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return {};
  // Find the data chunk.
  size_t pos = 12;
  size_t dataBegin = 0, dataSize = 0;
  while (pos + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + pos + 4, 4);
    if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
      dataBegin = pos + 8;
      dataSize = std::min<size_t>(size, bytes.size() - dataBegin);
      break;
    }
    pos += 8 + size + (size & 1);
  }
  std::vector<int16_t> pcm(dataSize / 2);
  if (!pcm.empty()) std::memcpy(pcm.data(), bytes.data() + dataBegin, pcm.size() * 2);
  return pcm;
}

// The mix of a headless run: ten seconds of the theme, audible, with no click where it loops.
TEST_F(Program, AudioCaptureHoldsTheThemeWithoutClicks) {
  const fs::path wav = dir_ / "out.wav";
  fs::create_directories(dir_);
  ASSERT_EQ(RunGame("--headless --frames 600 --audio-capture " + wav.string() + " --data-dir " +
                    DataDir("d"))
                .exitCode,
            0);
  const std::vector<int16_t> pcm = ReadCapture(wav);
  ASSERT_FALSE(pcm.empty());
  const size_t samples = pcm.size();
  EXPECT_NEAR(static_cast<double>(samples) / 2 / 44100, 10.0, 0.05);  // seconds of sound
  int peak = 0;
  int biggestJump = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    if (i >= 2) biggestJump = std::max(biggestJump, std::abs(pcm[i] - pcm[i - 2]));  // same channel
  }
  EXPECT_GT(peak, 1000) << "the capture is silent";
  EXPECT_LT(biggestJump, 20000) << "a click: one sample jumps by " << biggestJump;
}

// The settings script (Settings, vibration off, sensitivity dragged, Audio, Master to the left
// end, back, close) keeps what it set: the next start on the folder is silent and a long run
// on it never vibrates, while a fresh folder's does.
TEST_F(Program, TheSettingsScriptIsKeptSilenceAndNoVibrationOnTheNextRuns) {
  const std::string d = DataDir("d");
  const Result set =
      RunGame("--headless --scene MainMenu --summary --input " + std::string(QM_SOURCE_DIR) +
              "/assets/input/settings.json --data-dir " + d);
  ASSERT_EQ(set.exitCode, 0);
  const std::string line = LastLine(set.out);
  EXPECT_EQ(Field(line, "vibration"), "0") << line;
  EXPECT_EQ(Field(Field(line, "volumes"), "MasterVolume"), "-80") << line;
  EXPECT_LT(std::stod(Field(line, "swipeSensitivity")), 0.9) << line;
  EXPECT_GT(std::stod(Field(line, "swipeSensitivity")), 0.25) << line;

  struct Case {
    std::string dataDir;
    bool silent;
    bool vibrates;
  };
  for (const Case& c : {Case{d, true, false}, Case{DataDir("fresh"), false, true}}) {
    SCOPED_TRACE(c.dataDir);
    const fs::path wav = dir_ / "menu.wav";
    ASSERT_EQ(RunGame("--headless --scene MainMenu --frames 300 --audio-capture " + wav.string() +
                      " --data-dir " + c.dataDir)
                  .exitCode,
              0);
    const std::vector<int16_t> pcm = ReadCapture(wav);
    ASSERT_FALSE(pcm.empty());
    const bool silent = std::all_of(pcm.begin(), pcm.end(), [](int16_t v) { return v == 0; });
    EXPECT_EQ(silent, c.silent);
    const Result run = RunGame(
        "--headless --scene Game --autoplay --frames 36000 --summary --data-dir " + c.dataDir);
    ASSERT_EQ(run.exitCode, 0);
    const std::string runLine = LastLine(run.out);
    EXPECT_EQ(Field(runLine, "vibrations") != "0", c.vibrates) << runLine;
  }
}

// A minute of runs played by the player substitute (jumps, teleports, hyper speed, game overs
// and restarts), heard whole: no sample of the mix reaches full scale.
TEST_F(Program, AMinuteOfAutoplayedRunsNeverClips) {
  const fs::path wav = dir_ / "autoplay.wav";
  fs::create_directories(dir_);
  ASSERT_EQ(RunGame("--headless --scene Game --autoplay --frames 3600 --audio-capture " +
                    wav.string() + " --data-dir " + DataDir("clip"))
                .exitCode,
            0);
  const std::vector<int16_t> pcm = ReadCapture(wav);
  ASSERT_NEAR(static_cast<double>(pcm.size()) / 2 / 44100, 60.0, 0.05);
  size_t atFullScale = 0;
  size_t first = pcm.size();
  int peak = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const int v = std::abs(static_cast<int>(pcm[i]));
    peak = std::max(peak, v);
    if (v >= 32767) {
      ++atFullScale;
      first = std::min(first, i);
    }
  }
  EXPECT_GT(peak, 1000) << "the capture is silent";
  EXPECT_EQ(atFullScale, 0u) << "clipped, first at " << static_cast<double>(first) / 2 / 44100
                             << " s";
}

}  // namespace
