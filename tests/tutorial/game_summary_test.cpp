// The Game scene behaves as it did before the run scenes were factored out of it: seeded
// autoplay runs of the real program end with the figures committed beside this test.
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
  std::map<int, FILE*> runs;
  for (const auto& [seed, line] : expected) {
    const std::string command = std::string(QM_GAME_EXE) +
                                " --headless --scene Game --autoplay --frames 3600 --seed " +
                                std::to_string(seed) + " --summary --data-dir " +
                                (dir / std::to_string(seed)).string() + " 2>/dev/null";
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

}  // namespace
