// A recorded windowed session (SDL's dummy video driver: a real window without a display)
// replays headless to the summary the session printed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns just the last line of its stdout, which is where the summary
// stands. The exit code goes out through the pointer once the pipe has closed.
std::string RunCommand(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // The loop above has read to end of file, so the child can't be stuck on a full pipe while this
  // waits for it. A child ended by a signal has no exit status and counts as -1.
  const int status = ::pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Works because the trailing newlines are already gone: "a\nb\n" has become "a\nb", which gives
  // "b". With them left on, the result would be empty.
  const size_t nl = out.rfind('\n');
  return nl == std::string::npos ? out : out.substr(nl + 1);
}

// The summary without the figures that measure the process, not the run: allocations and
// resident memory.
std::string WithoutCosts(std::string line) {
  // Cuts each key with its value and the comma after it, so {"a":1,"peakRssKb":52,"b":2} becomes
  // {"a":1,"b":2}. This holds only for values with no comma inside.
  for (const char* key : {"\"allocationsPerFrame\":", "\"peakRssKb\":"}) {
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    const size_t end = line.find(',', at);
    line.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return line;
}

TEST(Record, AWindowedSessionReplaysHeadlessToTheSameSummary) {
  const qm::test::TempDir folder("qm-record");
  const fs::path& dir = folder.path();
  // Jumps, a pause and its countdown, a teleport steered up, all from keys and the pad.
  std::ofstream(dir / "keys.json") << R"([
    {"frame": 230, "key": "Space", "down": true}, {"frame": 236, "key": "Space", "down": false},
    {"frame": 260, "key": "P", "down": true}, {"frame": 262, "key": "P", "down": false},
    {"frame": 290, "key": "Escape", "down": true}, {"frame": 291, "key": "Escape", "down": false},
    {"frame": 400, "button": "A", "down": true}, {"frame": 404, "button": "A", "down": false},
    {"frame": 430, "key": "X", "down": true}, {"frame": 430, "key": "Up", "down": true},
    {"frame": 450, "key": "X", "down": false}, {"frame": 450, "key": "Up", "down": false}
  ])";
  const std::string exe = QM_GAME_EXE;
  const std::string common = " --scene Game --window 640x360 --summary --frames 520";
  // Starts as a failure, so a pipe that never opens for the recording can't pass for exit code 0.
  int code = -1;
  const std::string recorded = RunCommand(
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " + exe + common +
          " --no-vsync --frame-rate-cap 60 --input " + (dir / "keys.json").string() + " --record " +
          (dir / "run.json").string() + " --data-dir " + (dir / "a").string() + " 2>/dev/null",
      &code);
  ASSERT_EQ(code, 0) << recorded;
  ASSERT_TRUE(fs::exists(dir / "run.json"));
  // No frame count is passed here, so the replay has to end at the recorded length by itself for
  // the summaries to match. It gets its own data folder, so nothing saved by the recording reaches
  // it.
  const std::string replayed = RunCommand(
      exe + " --headless --scene Game --window 640x360 --summary --input " +
          (dir / "run.json").string() + " --data-dir " + (dir / "b").string() + " 2>/dev/null",
      &code);
  ASSERT_EQ(code, 0) << replayed;
  EXPECT_NE(recorded.find("\"frames\":520"), std::string::npos) << recorded;
  EXPECT_EQ(WithoutCosts(replayed), WithoutCosts(recorded));
  // Two equal summaries could both describe a game stuck in its pause or already over; this shows
  // that the run was going again at the end.
  EXPECT_NE(recorded.find("\"gameState\":\"Running\""), std::string::npos) << recorded;
}

}  // namespace
