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

#include "tests/support/program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qm::test::Field;
using qm::test::LastLine;
using qm::test::ProgramResult;
using qm::test::ReadAndClose;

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

TEST(GameScene, SeededAutoplaySummariesStayAsCommitted) {
  const std::map<int, std::string> expected = CommittedSummaries();
  ASSERT_EQ(expected.size(), 4u) << "tests/tutorial/game_autoplay_summaries.txt";
  const qm::test::TempDir folder("qm-summaries");
  const fs::path& dir = folder.path();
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
    const ProgramResult run = ReadAndClose(pipe);
    EXPECT_EQ(run.exitCode, 0) << "seed " << seed;
    // Costs are not figures of the run: allocations, and resident memory (which varies).
    std::string line =
        std::regex_replace(LastLine(run.out), std::regex("\"allocationsPerFrame\":[^,]*,"), "");
    line = std::regex_replace(
        line, std::regex(",\"peakRssKb\":[0-9]+,\"rssKbByMinute\":\\{[^}]*\\}"), "");
    EXPECT_EQ(line, expected.at(seed)) << "seed " << seed;
  }
}

// Runs the program with `args` and a fresh data folder; the last line it prints.
std::string RunProgram(const std::string& args, int* exitCode) {
  const qm::test::TempDir dir("qm-tutorial");
  const ProgramResult run =
      qm::test::RunGame(args + " --summary --data-dir " + dir.path().string());
  *exitCode = run.exitCode;
  return LastLine(run.out);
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
  int exitCode = -1;
  const std::string line =
      RunProgram("--headless --scene Tutorial --input " + std::string(QM_SOURCE_DIR) +
                     "/assets/input/tutorial.json",
                 &exitCode);
  EXPECT_EQ(exitCode, 0);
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
}

}  // namespace
