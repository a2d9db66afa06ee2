// The real program: the Game scene behaves as it did before the run scenes were factored out
// of it (seeded autoplay runs end with the figures committed beside this test), and the
// Tutorial scene's script plays the tutorial through.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// seed -> the summary line, as committed.
std::map<int, std::string> CommittedSummaries() {
  std::map<int, std::string> out;
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/tutorial/game_autoplay_summaries.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    out[std::stoi(line.substr(0, space))] = line.substr(space + 1);
  }
  return out;
}

std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

TEST(GameScene, SeededAutoplaySummariesStayAsCommitted) {
  const std::map<int, std::string> expected = CommittedSummaries();
  ASSERT_EQ(expected.size(), 4u) << "tests/tutorial/game_autoplay_summaries.txt";
  const fs::path dir = fs::temp_directory_path() / ("qm-summaries-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The four runs go side by side; each has a fresh data folder (the highscore is stored).
  // The restart as it was committed: the designed one, not the quick one.
  std::map<int, FILE*> runs;
  for (const auto& [seed, line] : expected) {
    const std::string command =
        std::string(QM_GAME_EXE) +
        " --headless --scene Game --autoplay --quick-restart off --frames 3600 --seed " +
        std::to_string(seed) + " --summary --data-dir " + (dir / std::to_string(seed)).string() +
        " 2>/dev/null";
    runs[seed] = ::popen(command.c_str(), "r");
    ASSERT_NE(runs[seed], nullptr);
  }
  for (const auto& [seed, pipe] : runs) {
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed;
    // Costs are not figures of the run: allocations, and resident memory (which varies).
    std::string line =
        std::regex_replace(LastLine(out), std::regex("\"allocationsPerFrame\":[^,]*,"), "");
    line = std::regex_replace(
        line, std::regex(",\"peakRssKb\":[0-9]+,\"rssKbByMinute\":\\{[^}]*\\}"), "");
    EXPECT_EQ(line, expected.at(seed)) << "seed " << seed;
  }
  fs::remove_all(dir);
}

// The text of a top-level field's value in a summary line ("" when absent).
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

// Runs the program with `args` and a fresh data folder; the last line it prints.
std::string RunProgram(const std::string& args, int* exitCode) {
  const fs::path dir = fs::temp_directory_path() / ("qm-tutorial-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string command = std::string(QM_GAME_EXE) + " " + args + " --summary --data-dir " +
                              dir.string() + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  fs::remove_all(dir);
  return LastLine(out);
}

// From the main menu: the Tutorial button, the whole tutorial, and the end window's Main menu.
TEST(TutorialProgram, TheMainMenuLeadsIntoTheTutorialAndItsEndLeadsBack) {
  int exitCode = -1;
  const std::string line =
      RunProgram("--headless --scene MainMenu --input " + std::string(QM_SOURCE_DIR) +
                     "/tests/tutorial/menu_tutorial.json",
                 &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Field(line, "scene"), "\"MainMenu\"") << line;
  EXPECT_EQ(Field(line, "sceneLoadsByName"), R"({"MainMenu":2,"Tutorial":1})") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
}

TEST(TutorialProgram, TheScriptPlaysTheTutorialThroughToItsEnd) {
  const fs::path dir = fs::temp_directory_path() / ("qm-tutorial-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string command = std::string(QM_GAME_EXE) + " --headless --scene Tutorial --input " +
                              QM_SOURCE_DIR + "/assets/input/tutorial.json --summary --data-dir " +
                              dir.string() + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string line = LastLine(out);
  EXPECT_EQ(Field(line, "warnings"), "0") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "score"), "0") << line;
  EXPECT_EQ(Field(line, "gameState"), "\"Paused\"") << line;
  EXPECT_EQ(Field(line, "tutorialZonesFired"),
            R"({"end":1,"loadStages":1,"pickup":1,"removeStages":1,"swipe":1,"tap":1})")
      << line;
  // The stage loader lays a second set of start stages in play: made with the first, it costs
  // its frame no allocation.
  EXPECT_EQ(Field(line, "allocationsPerFrame"), "0") << line;
  fs::remove_all(dir);
}

}  // namespace
