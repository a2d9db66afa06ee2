// The real program plays `assets/input/leaderboards.json` on a new device: Accept on the licence,
// then Leaderboards with the generated name, so the name entry first; Del, "Glim_42" typed with a
// caps switch, Enter; the boards 2 s after the back-end takes the name. A second start on the
// folder keeps it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The value of a top-level field of the summary line, as written.
std::string Field(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  const size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  const size_t begin = at + quoted.size();
  size_t end = begin;
  int depth = 0;
  while (end < line.size() && !(depth == 0 && (line[end] == ',' || line[end] == '}'))) {
    if (line[end] == '{') ++depth;
    if (line[end] == '}') --depth;
    ++end;
  }
  return line.substr(begin, end - begin);
}

std::string RunGame(const std::string& args, int* exitCode) {
  const std::string command = std::string(QM_GAME_EXE) + " --headless " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return LastLine(out);
}

TEST(LeaderboardsProgram, TheScriptNamesThePlayerAndOpensTheBoards) {
  const fs::path dir =
      fs::temp_directory_path() / ("qm-leaderboards-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  int exitCode = -1;
  const std::string line =
      RunGame("--input " + std::string(QM_SOURCE_DIR) +
                  "/assets/input/leaderboards.json --summary --data-dir " + dir.string(),
              &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Field(line, "displayName"), "\"Glim_42\"") << line;
  EXPECT_EQ(Field(line, "generatedName"), "0") << line;
  EXPECT_EQ(Field(line, "leaderboard"), "\"AllTimeLeaderboard\"") << line;
  EXPECT_EQ(Field(line, "leaderboardRows"), "11") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "uela"), "1") << line;
  EXPECT_EQ(Field(line, "sceneLoadsByName"), R"({"EULA":1,"MainMenu":1,"Start":1})") << line;

  // The name is the account's now: the next start logs in with it.
  const std::string again =
      RunGame("--scene MainMenu --frames 120 --summary --data-dir " + dir.string(), &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Field(again, "displayName"), "\"Glim_42\"") << again;
  EXPECT_EQ(Field(again, "generatedName"), "0") << again;
  fs::remove_all(dir);
}

}  // namespace
